# Rows of the COD/listing converter, sourced by bench/run.sh. It has no
# general-purpose peer: its times stand beside a copy of its inputs.

# A listing of one source file with a label on every line, at 8,000 and
# 64,000 lines, and the growth between them.
qortav_listing_rows() {
  local lines=(8000 64000) scale dir
  local -A cod=() copy=()
  for scale in 1 8; do
    dir="$work/qortav-$scale" && rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
    "$gen" listing "${lines[$((scale == 1 ? 0 : 1))]}" in "$dir"
    pair_times "'$bin/codconv/src/qortav' big.o" "cat big.o big.asm > copy"
    cod[$scale]=$ours_s
    copy[$scale]=$peer_s
    report_row "qortav listing, ${lines[$((scale == 1 ? 0 : 1))]} lines" "$ours_s" cat "$peer_s"
  done
  growth_row "qortav listing" 8 "${cod[1]}" "${cod[8]}" cat "${copy[1]}" "${copy[8]}"
}

# The same object of 100,000 lines with its labels inside the file's run of
# symbols, and after its ".eof": the second may cost at most twice the first.
qortav_label_place_row() {
  local place dir
  for place in in after; do
    dir="$work/qortav-100k-$place" && rm -rf "$dir" && mkdir -p "$dir"
    "$gen" listing 100000 "$place" "$dir"
  done
  local qortav="'$bin/codconv/src/qortav' big.o"
  pair_times "(cd '$work/qortav-100k-after' && $qortav)" "(cd '$work/qortav-100k-in' && $qortav)"
  report_row "qortav 100,000 lines, labels after .eof" "$ours_s" "labels in run" "$peer_s" \
    "(target at most 2)"
  check_target "qortav labels after .eof at most 2x labels in run" "$ours_s <= 2 * $peer_s"
}

qortav_listing_rows
qortav_label_place_row
