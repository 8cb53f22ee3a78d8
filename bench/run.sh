#!/usr/bin/env bash
# The benchmark: every program on generated inputs of two sizes, timed as
# alternating pairs beside a general-purpose peer that does the same job (or
# beside a plain copy of the same bytes where there is none), with the growth
# exponent between the sizes, the peak memory, and a closing summary of the
# targets.
#
#   bench/run.sh              every row
#   bench/run.sh <program>    the rows of one program (qortav, qornip, qorbu,
#                             qorlan)
#   bench/run.sh placement    the qorlan placement row alone
#
# Builds the release programs and the input generator; inputs and outputs go
# to build/bench/. The rows of each program are in bench/rows_<program>.sh,
# sourced here with $top, $bin, $gen and $work set and the helpers of
# bench/measure.sh defined. Times are in seconds.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
only="${1:-}"
case "$only" in
  "" | qortav | qornip | qorbu | qorlan | placement) ;;
  *) echo "usage: bench/run.sh [qortav|qornip|qorbu|qorlan|placement]" >&2 && exit 2 ;;
esac
cmake --preset release -DQOR_BENCH=ON >/dev/null
cmake --build --preset release >/dev/null
bin="$top/build/release"
gen="$bin/bench/qorbenchgen"
work="$top/build/bench"
mkdir -p "$work"
source "$top/bench/measure.sh"

# Whether the rows named $1 are asked for.
wanted() { [[ -z "$only" || "$only" == "$1" ]]; }

# --- qorlan: as many code pages as sections ---------------------------------
# 4,000 and 32,000 code sections in as many code pages, a quarter of them
# placed by SECTION lines and the rest by best fit, beside a copy of the
# inputs.
placement_row() {
  local counts=(4000 32000) scale dir
  local -A lan=() copy=()
  for scale in 1 8; do
    dir="$work/qorlan-place-$scale" && rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
    "$gen" placement "${counts[$((scale == 1 ? 0 : 1))]}" "$dir"
    "$bin/linker/src/qorlan" /q place.lkr /o out.o /m out.map ||
      echo "qorlan: the ${scale}x placement failed"
    pair_times "'$bin/linker/src/qorlan' /q place.lkr /o out.o /m out.map" \
      "cat place.o place.lkr > copy"
    lan[$scale]=$ours_s
    copy[$scale]=$peer_s
    report_row "qorlan placement, ${counts[$((scale == 1 ? 0 : 1))]} sections" "$ours_s" cat \
      "$peer_s"
  done
  growth_row "qorlan placement" 8 "${lan[1]}" "${lan[8]}" cat "${copy[1]}" "${copy[8]}"
  check_target "qorlan placement growth exponent $growth <= 1.1" "$growth <= 1.1"
}

for program in qortav qornip qorbu qorlan; do
  if wanted "$program" && [[ -f "$top/bench/rows_$program.sh" ]]; then
    source "$top/bench/rows_$program.sh"
  fi
done
if wanted qorlan || wanted placement; then placement_row; fi

echo
echo "Summary:"
for line in "${summary[@]}"; do echo "  $line"; done
