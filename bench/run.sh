#!/usr/bin/env bash
# Builds the benchmarks and the programs (RelWithDebInfo, in build-bench) and prints one
# markdown table of every performance figure against its goal, and how each is taken: page
# work, system calls per poll, korvo-wimax against a curl/iconv/python3 pipeline and a static C
# GET, and the desktop program under Xvfb (memory over many polls, wake-ups and CPU per poll at
# the default polling period, sleep with no poll due, first paint).
# Everything talks to the router simulator on 127.0.0.1 only. Needs perf (run as root, or with
# perf_event_paranoid low enough to count tracepoints of one's own processes).
#
#   bench/run.sh            the full method: about 5.6 hours (20,000 polls at one a second)
#   QUICK=1 bench/run.sh    short windows, about 7 minutes; the table says it is a short run
#   POLLS=20000 WAKE_SECONDS=600 IDLE_SECONDS=600 IDLE_CYCLE=300000 SETTLE=35 RUNS=50 \
#     STARTS=5 bench/run.sh (the defaults of a full run)
#   DETAILS=FILE bench/run.sh  also every figure, and the per-second counts, as JSON in FILE
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
JOBS=${JOBS:-8}
if [ -n "${QUICK:-}" ] && [ "${QUICK}" != 0 ]; then
  quick=(--quick)
  : "${POLLS:=300}" "${WAKE_SECONDS:=120}" "${IDLE_SECONDS:=120}" "${IDLE_CYCLE:=60000}"
  : "${RUNS:=20}" "${STARTS:=3}"
else
  quick=()
  : "${POLLS:=20000}" "${WAKE_SECONDS:=600}" "${IDLE_SECONDS:=600}" "${IDLE_CYCLE:=300000}"
  : "${RUNS:=50}" "${STARTS:=5}"
fi
: "${SETTLE:=35}"

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(page_bench poll_bench korvo-wimax korvo-router-sim KorvoWiMaxTool)
# The static C GET that korvo-wimax is held against, where the tree has it.
[ -f bench/one_get.c ] && targets+=(one_get)
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}" >/dev/null

for tool in Xvfb xdpyinfo trayer curl iconv strace perf; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "page work (11 runs)..." >&2
"$BUILD_DIR/bench/page_bench" --benchmark_filter='^BM_ReadStatusPage$' \
  --benchmark_repetitions=11 --benchmark_format=json >"$out/page.json" 2>/dev/null
echo "status poll..." >&2
"$BUILD_DIR/bench/poll_bench" --benchmark_repetitions=5 --benchmark_format=json \
  >"$out/poll.json" 2>/dev/null
# It fails when the goal is missed; the table says so.
bash bench/count_syscalls.sh "$BUILD_DIR/bench/poll_bench" >"$out/syscalls.txt" || true
python3 bench/measure.py --build "$BUILD_DIR" --page-json "$out/page.json" \
  --poll-json "$out/poll.json" --syscalls "$out/syscalls.txt" \
  --runs "$RUNS" --starts "$STARTS" --polls "$POLLS" --wake-seconds "$WAKE_SECONDS" \
  --idle-seconds "$IDLE_SECONDS" --idle-cycle "$IDLE_CYCLE" --settle "$SETTLE" \
  ${quick[@]+"${quick[@]}"} ${DETAILS:+--details "$DETAILS"}
