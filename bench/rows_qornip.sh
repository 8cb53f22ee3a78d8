# Rows of the hex converter, sourced by bench/run.sh: a full program memory
# of 1 MiB and of 8 MiB written as INHX32, beside the general-purpose
# converter writing Intel HEX from the same bytes alone (image.bin).

qornip_rows() {
  local sizes=(1048576 8388608) names=("1 MiB" "8 MiB") i dir
  local qornip="'$bin/hexconv/src/qornip' image.o"
  local objcopy="objcopy -I binary -O ihex image.bin peer.hex"
  local -a ours=() peer=()
  # A run takes tens of milliseconds, where the noise of a shared machine
  # weighs most: more pairs, a steadier median.
  local pairs=$((pairs > 15 ? pairs : 15))
  for i in 0 1; do
    dir="$work/qornip-$i" && rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
    "$gen" hex "${sizes[i]}" "$dir"
    pair_times "$qornip" "$objcopy"
    ours[i]=$ours_s
    peer[i]=$peer_s
    report_row "qornip INHX32, ${names[i]}" "$ours_s" "objcopy ihex" "$peer_s"
  done
  # The same 8 MiB with no old output to replace: moving a new file over an
  # old one costs the file system more than writing it where none was.
  pair_times "$qornip" "$objcopy" "rm -f image.hex peer.hex"
  report_row "qornip INHX32, 8 MiB, no old output" "$ours_s" "objcopy ihex" "$peer_s"
  growth_row "qornip INHX32" 8 "${ours[0]}" "${ours[1]}" "objcopy ihex" "${peer[0]}" "${peer[1]}"
  peak_row "qornip INHX32, 8 MiB" "$qornip" "objcopy ihex" "$objcopy"
  # The image and its text are each held once.
  local held=$(((sizes[1] + $(stat -c %s image.hex)) / 1024))
  check_target "qornip 8 MiB at most 0.9x objcopy: ratio $(ratio "${ours[1]}" "${peer[1]}")" \
    "${ours[1]} <= 0.9 * ${peer[1]}"
  check_target "qornip growth exponent $growth at most 1.0" "$growth <= 1.0"
  check_target "qornip 8 MiB peak memory $peak_ours KB at most 1.5x image plus text $held KB" \
    "$peak_ours <= 1.5 * $held"
}

qornip_rows
