#!/usr/bin/env bash
# Korvo WiMAX Tool against the bundled router simulator, which drains and charges its battery
# and lets its radio level wander. Everything stays on 127.0.0.1 and in a temporary folder;
# the simulator and the demo's settings share a throw-away administrator password, so every
# command of the window works (standby ends the program, as it should).
#   scripts/demo.sh           the window on your display ($DISPLAY or $WAYLAND_DISPLAY), until
#                             you close it or press Ctrl-C; without a display, under Xvfb with
#                             a screenshot written to $BUILD_DIR/demo-screenshot.png
#   scripts/demo.sh --cli     the status from korvo-wimax, until Ctrl-C (30 seconds when not
#                             on a terminal)
#   DEMO_SECONDS=60 ...       at most 60 seconds (Xvfb: default 10)
#   DEMO_INTERVAL=5 ...       --cli: status every 5 seconds (default 3)
#   DEMO_SCREENSHOT=FILE ...  Xvfb: where the screenshot goes
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/headless.sh
. scripts/lib/headless.sh

MODE=window
case "${1:-}" in
  --cli) MODE=cli ;;
  "") ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "demo: unknown argument $1 (try --help)" >&2
    exit 2
    ;;
esac

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-8}
INTERVAL=${DEMO_INTERVAL:-3}
if [ -t 1 ]; then
  LIMIT=${DEMO_SECONDS:-0}   # 0: until Ctrl-C
else
  LIMIT=${DEMO_SECONDS:-30}
fi

SIM="$BUILD_DIR/tools/router-sim/korvo-router-sim"
CLI="$BUILD_DIR/cli/korvo-wimax"
PROGRAM="$BUILD_DIR/app/KorvoWiMaxTool"

build() {
  bash scripts/install-deps.sh demo
  # A new build folder gets only what the demo runs; scripts/test.sh turns the rest on in it.
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORVO_BUILD_TESTS=OFF -DKORVO_BUILD_BENCH=OFF -DKORVO_BUILD_SERVE=OFF >/dev/null
  fi
  # Up-to-date targets cost nothing; stale or missing ones are built.
  if [ "$MODE" = cli ]; then
    cmake --build "$BUILD_DIR" -j "$JOBS" --target korvo-router-sim korvo-wimax
  else
    cmake --build "$BUILD_DIR" -j "$JOBS" --target korvo-router-sim KorvoWiMaxTool
  fi
}

WORK=""
SIM_PID=""
PIDS=()  # the program and, under Xvfb, the display and the tray: ended last to first
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[i]}" 2>/dev/null || true
    wait "${PIDS[i]}" 2>/dev/null || true
  done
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
  scrambled=$(scramble_password "$ADMIN_PASSWORD")
  (umask 077 && cat >"$SETTINGS" <<INI
[application_info]
reload_cycle=5000
window_pos_x=60
window_pos_y=60
[router_info]
connect_domain=$HOST
router_host=$HOST
maker_host=$HOST
connect_rt_pw=$scrambled
INI
)
}

# The command-line companion's view: the status every few seconds.
run_cli() {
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

# The program's instance lock goes into a runtime folder of the demo's own, so a Korvo WiMAX
# Tool you already run is left alone; the display and session bus stay reachable.
private_runtime() {
  local runtime=${XDG_RUNTIME_DIR:-}
  if [ -n "$runtime" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
      export WAYLAND_DISPLAY="$runtime/$WAYLAND_DISPLAY"
    fi
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "$runtime/bus" ]; then
      export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
    fi
  fi
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The bus stays for the tray, but the keyring is asked for under a name nobody owns: the
  # demo's throw-away key stays in its own key file, out of the user's keyring.
  export SECRET_SERVICE_BUS_NAME=org.freedesktop.secrets.korvo-demo-none
}

# On the user's display, until the window is closed (or the program ends after standby).
run_window() {
  private_runtime
  echo "Router simulator on $HOST; Korvo WiMAX Tool opens on your display."
  echo "Close its window (or press Ctrl-C) to end the demo."
  "$PROGRAM" &
  PIDS+=($!)
  local started=$SECONDS
  while kill -0 "${PIDS[0]}" 2>/dev/null; do
    if [ "$LIMIT" -gt 0 ] && [ $((SECONDS - started)) -ge "$LIMIT" ]; then
      echo "demo: $LIMIT seconds are up"
      break
    fi
    sleep 0.5
  done
}

# No display: a virtual one with a tray, a screenshot of it, then the end.
run_headless() {
  local tool limit=${DEMO_SECONDS:-10}
  local shot=${DEMO_SCREENSHOT:-$BUILD_DIR/demo-screenshot.png}
  for tool in Xvfb trayer import; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "demo: no display and no $tool (scripts/install-deps.sh demo installs it)" >&2; exit 1; }
  done
  [ "$limit" -gt 3 ] || limit=4
  start_xvfb 800x600x24 /dev/null || { echo "demo: Xvfb did not start" >&2; exit 1; }
  private_runtime
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    --transparent false >/dev/null 2>&1 &
  PIDS+=($!)
  echo "Router simulator on $HOST; no display, so Korvo WiMAX Tool runs under Xvfb ($DISPLAY)."
  "$PROGRAM" >"$WORK/program.log" 2>&1 &
  PIDS+=($!)
  local program=${PIDS[-1]}
  # The window, its first status poll and its painting.
  sleep $((limit - 2))
  kill -0 "$program" 2>/dev/null ||
    { echo "demo: the program ended early" >&2; cat "$WORK/program.log" >&2; exit 1; }
  mkdir -p "$(dirname "$shot")"
  import -window root "$shot"
  echo "demo: screenshot of the desktop with the window and its tray icon: $shot"
  sleep 2
}

build
start_simulator
write_settings
if [ "$MODE" = cli ]; then
  run_cli
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  run_window
else
  run_headless
fi
