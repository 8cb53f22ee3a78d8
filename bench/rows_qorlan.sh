# The linker beside GNU ld and ld.lld, sourced by bench/run.sh (which sets
# $top $bin $gen $work and sources measure.sh first).
#
# One program made the same way for the three at a quarter of the size and
# the whole: N objects of 25 functions, each calling a function of another
# object, and a library of 4N members in a chain of calls that one object
# enters (qorbenchgen peerlink). The ELF twins are x86-64 assembly that `as`
# turns into objects and `ar` into a library. Making them takes a while, so
# the inputs are kept in build/bench-kept/ and made again only when missing.
# Each linker writes its output and a map file; ld.lld runs with its default
# threads.

declare -F pair_times >/dev/null || source "$top/bench/measure.sh"

qorlan_sizes=(250 1000)
qorlan_kept="$top/build/bench-kept"

# Makes the inputs of N objects in $1 unless a finished set is there.
qorlan_peer_inputs() {
  local dir="$1" n="$2"
  [[ -f "$dir/ready" ]] && return 0
  rm -rf "$dir" && mkdir -p "$dir"
  "$gen" peerlink "$n" "$dir" || return 1
  (
    cd "$dir/elf" &&
      find . -name '*.s' -print0 | xargs -0 -P "$(nproc)" -n 64 sh -c \
        'for s; do as -o "${s%.s}.o" "$s" || exit 1; done' as &&
      ar rcs libl.a l*.o && rm -f l*.o
  ) || return 1
  touch "$dir/ready"
}

qorlan_peer_rows() {
  local tool
  for tool in as ar ld ld.lld; do
    command -v "$tool" >/dev/null || { echo "qorlan beside ld: $tool is missing, rows skipped"; return 0; }
  done
  local n dir out size label
  local -A ours ld lld peak
  for n in "${qorlan_sizes[@]}"; do
    dir="$qorlan_kept/qorlan-peer-$n"
    qorlan_peer_inputs "$dir" "$n" || { echo "qorlan beside ld: making the inputs of $n failed"; return 0; }
    out="$work/qorlan-peer-$n" && mkdir -p "$out"
    local qorlan="cd '$dir' && '$bin/linker/src/qorlan' /q link.lkr /o '$out/out.o' /m '$out/out.map'"
    local elf="cd '$dir/elf' && "
    local gnu="$elf ld -o '$out/ld.elf' -Map='$out/ld.map' -e o000001_f0 o*.o libl.a"
    local llvm="$elf ld.lld -o '$out/lld.elf' -Map='$out/lld.map' -e o000001_f0 o*.o libl.a"
    for command in "$qorlan" "$gnu" "$llvm"; do
      eval "$command" >/dev/null 2>&1 || echo "qorlan beside ld: a link of $n objects failed: $command"
    done
    size="$n objects, $((4 * n)) members"
    pair_times "$qorlan" "$gnu"
    ours[$n.ld]=$ours_s ld[$n]=$peer_s
    report_row "qorlan link, $size" "$ours_s" "GNU ld" "$peer_s"
    pair_times "$qorlan" "$llvm"
    ours[$n.lld]=$ours_s lld[$n]=$peer_s
    report_row "qorlan link, $size" "$ours_s" "ld.lld" "$peer_s"
    peak[$n.ours]=$(peak_kb "$qorlan") peak[$n.ld]=$(peak_kb "$gnu") peak[$n.lld]=$(peak_kb "$llvm")
    echo "qorlan link, $size: peak memory qorlan ${peak[$n.ours]} KB," \
      "ld ${peak[$n.ld]} KB, ld.lld ${peak[$n.lld]} KB"
  done
  local small="${qorlan_sizes[0]}" large="${qorlan_sizes[1]}"
  local k=$((large / small))
  local ours_small ours_large
  ours_small=$(awk -v a="${ours[$small.ld]}" -v b="${ours[$small.lld]}" 'BEGIN { printf "%.4f", (a + b) / 2 }')
  ours_large=$(awk -v a="${ours[$large.ld]}" -v b="${ours[$large.lld]}" 'BEGIN { printf "%.4f", (a + b) / 2 }')
  local growth
  growth=$(exponent "$ours_small" "$ours_large" "$k")
  echo "qorlan link growth exponent ${growth} (${small} to ${large} objects)," \
    "ld $(exponent "${ld[$small]}" "${ld[$large]}" "$k"), ld.lld $(exponent "${lld[$small]}" "${lld[$large]}" "$k")"
  check_target "qorlan $large objects at most 0.9x ld.lld: ${ours[$large.lld]} s vs ${lld[$large]} s" \
    "${ours[$large.lld]} <= 0.9 * ${lld[$large]}"
  check_target "qorlan $large objects at most 0.6x GNU ld: ${ours[$large.ld]} s vs ${ld[$large]} s" \
    "${ours[$large.ld]} <= 0.6 * ${ld[$large]}"
  check_target "qorlan link growth exponent at most 1.05: $growth" "$growth <= 1.05"
  check_target "qorlan $large objects peak memory at most ld.lld's: ${peak[$large.ours]} KB vs ${peak[$large.lld]} KB" \
    "${peak[$large.ours]} <= ${peak[$large.lld]}"
}

qorlan_peer_rows
