#!/usr/bin/env bash
# The program against the bundled router simulator, which drains and charges its battery
# and lets its radio level wander. Everything stays on 127.0.0.1 and in a temporary folder.
#   scripts/demo.sh                     until Ctrl-C (on a terminal; 30 seconds otherwise)
#   DEMO_SECONDS=60 scripts/demo.sh     at most 60 seconds
#   DEMO_INTERVAL=5 scripts/demo.sh     status every 5 seconds (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
INTERVAL=${DEMO_INTERVAL:-3}
if [ -t 1 ]; then
  LIMIT=${DEMO_SECONDS:-0}   # 0: until Ctrl-C
else
  LIMIT=${DEMO_SECONDS:-30}
fi

SIM="$BUILD_DIR/tools/router-sim/korvo-router-sim"
CLI="$BUILD_DIR/cli/korvo-wimax"

build() {
  bash scripts/install-deps.sh
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  # Up-to-date targets cost nothing; stale or missing ones are built.
  cmake --build "$BUILD_DIR" -j "$JOBS" --target korvo-router-sim korvo-wimax
}

WORK=""
SIM_PID=""
cleanup() {
  if [ -n "$SIM_PID" ] && kill -0 "$SIM_PID" 2>/dev/null; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  [ -n "$WORK" ] && rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_simulator() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-demo.XXXXXX")
  chmod 700 "$WORK"
  # The demo's own home: the user's settings, key and autostart entry stay untouched.
  export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
  # A throw-away administrator password for this run's simulator only.
  ADMIN_PASSWORD="demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  "$SIM" --demo --listen 127.0.0.1:0 --port-file "$WORK/port" \
    --admin-password "$ADMIN_PASSWORD" &
  SIM_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/port" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || { echo "demo: the simulator did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$WORK/port" ] || { echo "demo: the simulator wrote no port" >&2; exit 1; }
  PORT=$(tr -d ' \n' <"$WORK/port")
  HOST="127.0.0.1:$PORT"
}

# The settings file the desktop program and korvo-wimax read. The administrator password is
# stored in the older scrambled form, which the program reads (and replaces by its
# encrypted form on its first save); only this script's throw-away password is in it.
write_settings() {
  SETTINGS="$WORK/config/KorvoWiMaxTool/KorvoWiMaxTool.ini"
  (umask 077 && mkdir -p "$(dirname "$SETTINGS")")
  local scrambled
  scrambled=$(python3 - "$ADMIN_PASSWORD" <<'PY'
import base64, sys
data = bytearray(sys.argv[1].encode("ascii"))
for i, b in enumerate(data):
    data[i] = ((b << 1) | (b >> 7)) & 0xFF if i % 2 == 0 else ((b >> 1) | (b << 7)) & 0xFF
print(base64.b64encode(bytes(data)).decode())
PY
)
  (umask 077 && cat >"$SETTINGS" <<INI
[application_info]
reload_cycle=5000
[router_info]
connect_domain=$HOST
router_host=$HOST
maker_host=$HOST
connect_rt_pw=$scrambled
INI
)
}

# What the user watches. The desktop program takes this place once it is built.
run_frontend() {
  local started=$SECONDS
  echo "Router simulator on $HOST; Ctrl-C ends the demo."
  while kill -0 "$SIM_PID" 2>/dev/null; do
    echo
    echo "--- $(date +%T)"
    "$CLI" --settings "$SETTINGS" status || echo "(korvo-wimax status: exit $?)"
    if [ "$LIMIT" -gt 0 ] && [ $((SECONDS - started)) -ge "$LIMIT" ]; then
      break
    fi
    sleep "$INTERVAL"
  done
}

build
start_simulator
write_settings
run_frontend
