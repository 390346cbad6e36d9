#!/usr/bin/env bash
# Builds the benchmarks and the programs (RelWithDebInfo, in build-bench) and prints one
# markdown table: page work, one status poll, korvo-wimax against a curl/iconv/python3
# pipeline, and the desktop program under Xvfb (first paint, memory, idle cost).
# Everything talks to the router simulator on 127.0.0.1 only. Takes about six minutes.
#   bench/run.sh                       the table on standard output
#   RUNS=50 STARTS=5 IDLE_SETTLE=35 IDLE_SECONDS=60 HOUR_POLLS=180 bench/run.sh  (defaults)
#   DETAILS=FILE bench/run.sh          also every figure as JSON in FILE
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
JOBS=${JOBS:-8}

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" \
  --target page_bench poll_bench korvo-wimax korvo-router-sim KorvoWiMaxTool >/dev/null

for tool in Xvfb xdpyinfo trayer curl iconv strace; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "page work..." >&2
"$BUILD_DIR/bench/page_bench" --benchmark_filter=BM_ReadStatusPage \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/page.json" 2>/dev/null
echo "status poll..." >&2
"$BUILD_DIR/bench/poll_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/poll.json" 2>/dev/null
# It fails when the target is missed; the table says so.
bash bench/count_syscalls.sh "$BUILD_DIR/bench/poll_bench" >"$out/syscalls.txt" || true
echo "korvo-wimax against the pipeline, then the desktop program (about six minutes)..." >&2
python3 bench/measure.py --build "$BUILD_DIR" --page-json "$out/page.json" \
  --poll-json "$out/poll.json" --syscalls "$out/syscalls.txt" \
  --runs "${RUNS:-50}" --starts "${STARTS:-5}" --idle-seconds "${IDLE_SECONDS:-60}" \
  --idle-settle "${IDLE_SETTLE:-35}" \
  --hour-polls "${HOUR_POLLS:-180}" ${DETAILS:+--details "$DETAILS"}
