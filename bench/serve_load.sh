#!/usr/bin/env bash
# korvo-wimax serve under load: 50 simulated routers polled every second for 2 minutes, one
# serve with metrics (scraped every second) and MQTT; prints whether CPU, resident memory and
# open files stay flat. Everything is on 127.0.0.1.
#   bench/serve_load.sh                     ROUTERS=50 DURATION=120 (the defaults)
#   ROUTERS=10 DURATION=30 bench/serve_load.sh  a quick try
#   DETAILS=FILE bench/serve_load.sh        also every sample as JSON in FILE
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-bench}
JOBS=${JOBS:-4}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target korvo-wimax korvo-wimax-serve korvo-router-sim \
  >/dev/null
python3 bench/serve_load.py --build "$BUILD_DIR" --routers "${ROUTERS:-50}" \
  --seconds "${DURATION:-120}" ${DETAILS:+--details "$DETAILS"}
