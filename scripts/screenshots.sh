#!/usr/bin/env bash
# Screenshots of the main window, collapsed and expanded, and of the notification area:
# the program runs under Xvfb with trayer (an XEmbed tray) against the router simulator on
# 127.0.0.1. Everything else stays in a temporary folder.
#   scripts/screenshots.sh [OUT_DIR]      (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT=${1:-screenshots}
JOBS=${JOBS:-8}

bash scripts/install-deps.sh
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target KorvoWiMaxTool korvo-router-sim

PROGRAM="$BUILD_DIR/app/KorvoWiMaxTool"
SIM="$BUILD_DIR/tools/router-sim/korvo-router-sim"
mkdir -p "$OUT"
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own: the first free number from 90.
DISPLAY_NUMBER=90
while [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] || [ -e "/tmp/.X$DISPLAY_NUMBER-lock" ]; do
  DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1))
done
export DISPLAY=":$DISPLAY_NUMBER"
Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
  --transparent false --tint 0x2b2f33 >/dev/null 2>&1 &
PIDS+=($!)

"$SIM" --listen 127.0.0.1:0 --admin-password screenshot-pw --port-file "$WORK/port" \
  >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
PORT=$(cat "$WORK/port")

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$WORK/settings.ini" <<INI
[application_info]
window_pos_x=120
window_pos_y=120
app_keep_task=1
[router_info]
connect_domain=127.0.0.1:$PORT
router_host=127.0.0.1:$PORT
maker_host=127.0.0.1:$PORT
INI
chmod 600 "$WORK/settings.ini"

"$PROGRAM" --settings "$WORK/settings.ini" >"$WORK/program.log" 2>&1 &
PIDS+=($!)

WINDOW=""
for _ in $(seq 100); do
  WINDOW=$(xdotool search --name '^Korvo WiMAX Tool$' 2>/dev/null | head -1 || true)
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
if [ -z "$WINDOW" ]; then
  echo "the window did not appear" >&2
  cat "$WORK/program.log" >&2
  exit 1
fi
sleep 2  # the first status poll and its painting

shot() {  # shot NAME: the window alone, and the whole screen with the tray
  import -window "$WINDOW" "$OUT/$1.png"
  import -window root "$OUT/$1-screen.png"
}
shot window-collapsed

# The detail button: 20 pixels in from the right edge, in the panel's button row.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
MENU=$(( HEIGHT - 200 ))
xdotool mousemove --window "$WINDOW" $(( WIDTH - 25 )) $(( MENU + 160 )) click 1
sleep 1
shot window-expanded

import -window root -crop 120x24+680+0 "$OUT/tray.png"
echo "screenshots in $OUT/"
