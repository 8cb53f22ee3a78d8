# Rows of the librarian, sourced by bench/run.sh: libraries of 125 and of
# 1,000 members beside an ar archive of the same member files. Creating,
# listing and extracting stand beside the archiver doing the same; deleting
# and replacing one member beside a copy of the library, the least that
# rewriting it can cost.

# One step ($1) at both sizes: our command $2 beside the peer ($3) command
# $4, each after the setup command $5; every command runs in the folder of
# its size, where "$member" names a member in the middle of the library.
qorbu_step() {
  local step=$1 ours=$2 peer_name=$3 peer=$4 setup=$5 i member
  local -a counts=(125 1000) names=(125 1,000) mine=() theirs=()
  for i in 0 1; do
    cd "$work/qorbu-$i"
    member=$(printf 'm%05u.o' $((counts[i] / 2)))
    pair_times "${ours//\$member/$member}" "${peer//\$member/$member}" "$setup"
    mine[i]=$ours_s
    theirs[i]=$peer_s
    report_row "qorbu $step, ${names[i]} members" "$ours_s" "$peer_name" "$peer_s"
  done
  growth_row "qorbu $step" 8 "${mine[0]}" "${mine[1]}" "$peer_name" "${theirs[0]}" "${theirs[1]}"
  eval "$setup" >/dev/null 2>&1
  peak_row "qorbu $step, 1,000 members" "${ours//\$member/$member}" "$peer_name" \
    "${peer//\$member/$member}"
  large_ratio=$(ratio "${mine[1]}" "${theirs[1]}")
}

qorbu_rows() {
  local counts=(125 1000) i dir
  for i in 0 1; do
    dir="$work/qorbu-$i" && rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
    "$gen" library "${counts[i]}" "$dir"
    "$bin/librarian/src/qorbu" /q /c base.lib m*.o
    ar qcS base.a m*.o
  done
  local qorbu="'$bin/librarian/src/qorbu'" fresh="cp base.lib work.lib"
  qorbu_step "/c" "$qorbu /q /c work.lib m*.o" "ar qcS" "ar qcS work.a m*.o" \
    "rm -f work.lib work.a"
  check_target "qorbu /c ahead of ar qcS: ratio $large_ratio" "$large_ratio < 1"
  # Listed without /q, which would leave nothing to list.
  qorbu_step "/t" "$qorbu /t base.lib" "ar tv" "ar tv base.a" ""
  check_target "qorbu /t ahead of ar tv: ratio $large_ratio" "$large_ratio < 1"
  qorbu_step "/x" "(cd ours && $qorbu /q /x ../base.lib)" "ar x" "(cd peer && ar x ../base.a)" \
    "rm -rf ours peer && mkdir ours peer"
  check_target "qorbu /x at most 0.9x ar x: ratio $large_ratio" "$large_ratio <= 0.9"
  qorbu_step "/d" "$qorbu /q /d work.lib \$member" "cp" "cp base.lib copy.lib" "$fresh"
  check_target "qorbu /d at most 1.5x cp: ratio $large_ratio" "$large_ratio <= 1.5"
  qorbu_step "/r" "$qorbu /q /r work.lib \$member" "cp" "cp base.lib copy.lib" "$fresh"
  check_target "qorbu /r at most 1.5x cp: ratio $large_ratio" "$large_ratio <= 1.5"
}

qorbu_rows
