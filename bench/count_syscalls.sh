#!/usr/bin/env bash
# System calls of one status poll: runs poll_bench with two poll counts under strace (one trace
# file per thread) and divides the difference on the polling thread by the difference in polls,
# so start-up and the simulator's own threads do not count.
# Exits 1 when the count is above the goal.
# Usage: bench/count_syscalls.sh [path/to/poll_bench]   (default: build/bench/poll_bench)
set -euo pipefail

bench=${1:-build/bench/poll_bench}
few=20
many=220
goal=8
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

trace() {
  local polls=$1 pid
  pid=$(strace -f -ff -o "$dir/t$polls" "$bench" --polls="$polls")
  # One line per call; exits and signals are not calls.
  grep -v -e '^+++' -e '^---' "$dir/t$polls.$pid" | sed -E 's/^([a-z0-9_]+)\(.*/\1/' > "$dir/calls$polls"
}

trace "$few"
trace "$many"
a=$(wc -l < "$dir/calls$few")
b=$(wc -l < "$dir/calls$many")
polls=$((many - few))
echo "system calls per poll (by name):"
join -a 2 -e 0 -o 0,1.2,2.2 <(sort "$dir/calls$few" | uniq -c | awk '{print $2, $1}' | sort) \
  <(sort "$dir/calls$many" | uniq -c | awk '{print $2, $1}' | sort) |
  awk -v p="$polls" '{d = ($3 - $2) / p; if (d > 0) printf "  %-14s %.2f\n", $1, d}'
per=$(awk -v a="$a" -v b="$b" -v p="$polls" 'BEGIN {printf "%.2f", (b - a) / p}')
echo "system calls per poll: $per (goal at most $goal)"
awk -v x="$per" -v t="$goal" 'BEGIN {exit !(x <= t)}'
