#!/usr/bin/env bash
# What a screen reader gets from the real program: one private desktop (a session bus with
# the accessibility bus, Xvfb, trayer as the tray), the program with Qt's AT-SPI bridge
# switched on, and a11y_checks.py reading the accessible tree through pyatspi while it moves
# the router simulator through several states.
#   a11y_test.sh PROGRAM SIMULATOR
# Exits 77 (skipped) when a part of that desktop is not installed.
set -uo pipefail

PROGRAM=$1
SIM=$2
HERE=$(cd "$(dirname "$0")" && pwd)
BUS_LAUNCHER=/usr/libexec/at-spi-bus-launcher

skip() {
  echo "a11y: $*; skipped"
  exit 77
}
for tool in Xvfb trayer dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x "$BUS_LAUNCHER" ] || skip "at-spi2-core is not installed"
# pyatspi belongs to the system's Python, not to whatever python3 comes first in PATH.
/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi is not installed"

# A session bus of our own: the accessibility bus, the registry and the program live and end
# with it, and nothing reaches the bus of a desktop the test may run in.
if [ -z "${KORVO_A11Y_SESSION:-}" ]; then
  KORVO_A11Y_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-a11y.XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "a11y: $*" >&2
  for log in "$WORK"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# shellcheck source=scripts/lib/headless.sh
. "$HERE/../../scripts/lib/headless.sh"

start_xvfb 1024x768x24 "$WORK/xvfb.log" || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
# A tray, so the program asks no question about a missing notification area.
trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
  --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
"$BUS_LAUNCHER" --launch-immediately >"$WORK/bus-launcher.log" 2>&1 &
PIDS+=($!)

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export XDG_STATE_HOME="$WORK/state" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A port for the router: the simulator takes one and gives it back at once, so the program's
# first poll finds no router; the checks start the simulator there when they need it.
"$SIM" --listen 127.0.0.1:0 --port-file "$WORK/port" >"$WORK/sim-probe.log" 2>&1 &
PROBE=$!
wait_for 10 test -s "$WORK/port" || fail "the simulator wrote no port"
kill "$PROBE" && wait "$PROBE" 2>/dev/null
PORT=$(tr -d ' \n' <"$WORK/port")
HOST="127.0.0.1:$PORT"

ADMIN_PASSWORD="a11y-$$-pw"
SETTINGS="$XDG_CONFIG_HOME/KorvoWiMaxTool/KorvoWiMaxTool.ini"
mkdir -m 700 -p "$(dirname "$SETTINGS")"
# A long poll cycle: every status read is one the checks asked for.
(umask 077 && cat >"$SETTINGS" <<INI
[application_info]
reload_cycle=600000
window_pos_x=100
window_pos_y=100
[router_info]
connect_domain=$HOST
router_host=$HOST
maker_host=$HOST
connect_rt_pw=$(scramble_password "$ADMIN_PASSWORD")
INI
)

# checks LANG LANGUAGE: the program on a desktop of that locale, and the checks of the
# language it then speaks; the program ends again after them.
checks() {
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$PROGRAM" >"$WORK/program-$2.log" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=($PROGRAM_PID)
  /usr/bin/python3 "$HERE/a11y_checks.py" --simulator "$SIM" --port "$PORT" \
    --admin-password "$ADMIN_PASSWORD" --work "$WORK" --program-pid "$PROGRAM_PID" \
    --language "$2" --catalogue "$HERE/../../translations/korvo_en.ts" ||
    fail "the accessible tree is not what a screen reader needs ($1)"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended during the checks ($1)"
  kill "$PROGRAM_PID" && wait "$PROGRAM_PID" 2>/dev/null
}
checks C.UTF-8 ja
checks en_US.UTF-8 en
echo "a11y: passed"
