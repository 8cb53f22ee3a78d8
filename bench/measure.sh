# Timing helpers of the benchmark, sourced by bench/run.sh and by the row
# scripts it sources. A program and its general-purpose peer are timed as
# alternating pairs in one run (ours, peer, ours, peer, ...), so that the
# noise of a shared machine falls on both alike; a row reports the medians.
# Needs: $work (a scratch folder). Settable: $pairs (at least 5).

pairs=${pairs:-7}

# Seconds that one evaluation of the command in $1 takes (output discarded).
one_time() {
  local start end
  start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

# The median of the numbers given as arguments.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) printf "%.4f", v[(NR + 1) / 2];
    else printf "%.4f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Times the command in $1 (ours) and the command in $2 (the peer) as $pairs
# alternating pairs; the command in $3, when given, runs untimed before each
# of the two (to lay out a fresh copy of an input). Sets ours_s and peer_s
# to the two medians in seconds.
pair_times() {
  local -a a=() b=()
  local i
  for ((i = 0; i < pairs; ++i)); do
    if [[ -n "${3:-}" ]]; then eval "$3" >/dev/null 2>&1; fi
    a+=("$(one_time "$1")")
    if [[ -n "${3:-}" ]]; then eval "$3" >/dev/null 2>&1; fi
    b+=("$(one_time "$2")")
  done
  ours_s=$(median "${a[@]}")
  peer_s=$(median "${b[@]}")
}

# Peak resident memory of the command in $1, in kilobytes.
peak_kb() {
  /usr/bin/time -f %M -o "$work/peak" bash -c "$1" >/dev/null 2>&1
  tail -n 1 "$work/peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# Growth exponent of a time from $1 to $2 when the input grows $3 times
# (1.0 is linear; 2.0 quadratic).
exponent() {
  awk -v a="$1" -v b="$2" -v k="${3:-8}" 'BEGIN { printf "%.2f", (a > 0 && b > 0 ? log(b / a) / log(k) : 0) }'
}

# One row: what was timed ($1), our median ($2), the peer's name ($3) and
# median ($4), and a note ($5: a target, a peak memory, ...).
report_row() {
  printf '%-40s %8s s  %-16s %8s s  ratio %5s  %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")" "${5:-}"
}

# The growth of a job ($1) between its two sizes, the larger $2 times the
# smaller: our exponent from median $3 to $4, and that of the peer ($5) from
# median $6 to $7. Sets growth to ours.
growth_row() {
  growth=$(exponent "$3" "$4" "$2")
  printf '%-40s %8s    %-16s %8s\n' "$1 growth exponent" "$growth" "$5" "$(exponent "$6" "$7" "$2")"
}

# The peak resident memory of a job ($1): ours for the command in $2, the
# peer's ($3) for the command in $4, in kilobytes. Sets peak_ours and
# peak_peer.
peak_row() {
  peak_ours=$(peak_kb "$2")
  peak_peer=$(peak_kb "$4")
  printf '%-40s %8s KB %-16s %8s KB\n' "$1 peak memory" "$peak_ours" "$3" "$peak_peer"
}

# The lines of the closing summary: each row script appends one line per
# target it checks, "PASS ..." or "MISS ...", and run.sh prints them last.
summary=()
# Adds a summary line for target $1 (a text) that holds when the awk
# condition $2 holds.
check_target() {
  if awk "BEGIN { exit !($2) }"; then summary+=("PASS $1"); else summary+=("MISS $1"); fi
}
