#!/usr/bin/env bash
# Screenshots of everything the user sees: the main window collapsed and expanded, in its
# failure and battery states, the notification area with its menu, the menus, the options
# dialog in its three modes, the About and version detail dialogs, message boxes and the
# history window. The program runs under Xvfb with trayer (an XEmbed tray) against the router
# simulator on 127.0.0.1; settings, key and history stay in a temporary folder.
#   scripts/screenshots.sh [--scale FACTOR] [--dark] [--language ja|en] [OUT_DIR]
#                                                               (default: screenshots/)
#   --scale FACTOR   the program at that device pixel ratio (QT_SCALE_FACTOR: 1.25, 1.5, 2, ...),
#                    on a display and a panel that much larger
#   --dark           a dark desktop theme: Fusion with qt6ct's "darker" colours, on a dark desktop
#   --language L     the program in Japanese (ja, the default) or English (en)
#   BUILD_DIR=build-x scripts/screenshots.sh   another build tree (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-8}
SCALE=1
DARK=0
LANGUAGE_CODE=ja
OUT=screenshots
while [ $# -gt 0 ]; do
  case $1 in
    --scale)
      SCALE=${2:?--scale needs a factor}
      shift 2
      ;;
    --dark)
      DARK=1
      shift
      ;;
    --language)
      LANGUAGE_CODE=${2:?--language needs ja or en}
      shift 2
      ;;
    -*)
      echo "usage: scripts/screenshots.sh [--scale FACTOR] [--dark] [--language ja|en] [OUT_DIR]" >&2
      exit 2
      ;;
    *)
      OUT=$1
      shift
      ;;
  esac
done
if ! awk -v f="$SCALE" 'BEGIN { exit !(f + 0 >= 1 && f + 0 <= 4) }'; then
  echo "screenshots: the scale is a factor from 1 to 4, not $SCALE" >&2
  exit 2
fi
case $LANGUAGE_CODE in
  ja | en) ;;
  *)
    echo "screenshots: the language is ja or en, not $LANGUAGE_CODE" >&2
    exit 2
    ;;
esac
# text NAME: a text of the string table in the screenshots' language, from the catalogue
# (its source is the Japanese, its translation the English): window titles and menu keys.
text() {
  python3 - "$LANGUAGE_CODE" "$1" translations/korvo_en.ts <<'PY'
import sys
import xml.etree.ElementTree as ElementTree
language, name, path = sys.argv[1:]
for message in ElementTree.parse(path).getroot().iter("message"):
    if message.findtext("comment") == name:
        print(message.findtext("translation" if language == "en" else "source"))
        sys.exit(0)
sys.exit("screenshots: no text " + name)
PY
}
# key NAME: the access key of a menu item, lower case.
key() { text "$1" | sed -n 's/.*&\(.\).*/\1/p' | tr '[:upper:]' '[:lower:]'; }
OPTIONS_TITLE=$(text kOptionsTitle)
ABOUT_TITLE=$(text kAboutTitle)
DETAILS_TITLE=$(text kDetailsTitle)
HISTORY_TITLE=$(text kHistoryTitle)
OPTIONS_KEY=$(key kMenuOptions)
ABOUT_KEY=$(key kMenuAbout)

# px N: N logical pixels at the scale, in whole device pixels.
px() { awk -v n="$1" -v f="$SCALE" 'BEGIN { printf "%d", n * f + 0.5 }'; }

bash scripts/install-deps.sh desktop
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target KorvoWiMaxTool korvo-router-sim

PROGRAM="$BUILD_DIR/app/KorvoWiMaxTool"
SIM="$BUILD_DIR/tools/router-sim/korvo-router-sim"
mkdir -p "$OUT"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-shots.XXXXXX")
chmod 700 "$WORK"
PIDS=()  # display and tray
SIM_PID=""
PROGRAM_PID=""
cleanup() {
  local pid
  for pid in $PROGRAM_PID $SIM_PID; do kill "$pid" 2>/dev/null || true; done
  for pid in $PROGRAM_PID $SIM_PID; do wait "$pid" 2>/dev/null || true; done
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[i]}" 2>/dev/null || true
    wait "${PIDS[i]}" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  [ -s "$WORK/program.log" ] && cat "$WORK/program.log" >&2
  exit 1
}

# shellcheck source=scripts/lib/headless.sh
. scripts/lib/headless.sh

SCREEN_W=$(px 800) SCREEN_H=$(px 600)
start_xvfb "${SCREEN_W}x${SCREEN_H}x24" /dev/null || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
if [ "$SCALE" != 1 ]; then
  export QT_SCALE_FACTOR=$SCALE
fi
# A mid-grey desktop, so light and dark edges of the windows both show; a dark one for --dark.
DESKTOP="#6B7378"
[ "$DARK" = 1 ] && DESKTOP="#1E2023"
display -window root xc:"$DESKTOP" 2>/dev/null || true

# The tray: a dark panel, as most desktops have today.
TRAY_W=$(px 120) TRAY_H=$(px 24)
trayer --edge top --align right --widthtype pixel --width "$TRAY_W" --height "$TRAY_H" \
  --transparent true --alpha 0 --tint 0x2b2f33 >/dev/null 2>&1 &
PIDS+=($!)

window_of() {  # window_of TITLE: the mapped window with exactly that title
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}
has_window() { [ -n "$(window_of "$1")" ]; }
closed() {  # closed ID TITLE: until that window has gone
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$2\$' 2>/dev/null | grep -qx $1" ||
    fail "the window \"$2\" stayed open"
}
press() {  # press WINDOW KEYS...: focus the window, then type
  local window=$1
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers "$@"
}
shot() {  # shot TITLE NAME: one window, by its title
  local window
  wait_for 10 has_window "$1" || fail "no window \"$1\" for $2"
  sleep 0.5  # its first painting
  window=$(window_of "$1")
  import -window "$window" "$OUT/$2.png"
}
tray_shot() {  # tray_shot NAME: the notification area as the panel shows it
  import -window root -crop "${TRAY_W}x$TRAY_H+$((SCREEN_W - TRAY_W))+0" +repage "$OUT/$1.png"
}
screen_crop() {  # screen_crop W H X Y NAME: part of the screen, in logical pixels
  import -window root -crop "$(px "$1")x$(px "$2")+$(px "$3")+$(px "$4")" +repage "$OUT/$5.png"
}

# --- router simulator and program --------------------------------------------------------

ADMIN_PASSWORD="shots-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"

start_sim() {  # start_sim ARGS...: a fresh simulator; sets PORT
  rm -f "$WORK/port"
  "$SIM" --listen 127.0.0.1:0 --port-file "$WORK/port" "$@" >/dev/null 2>&1 &
  SIM_PID=$!
  wait_for 10 test -s "$WORK/port" || fail "the simulator wrote no port"
  PORT=$(tr -d ' \n' <"$WORK/port")
}
stop_sim() {
  [ -n "$SIM_PID" ] || return 0
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  SIM_PID=""
}

# start_program PASSWORD [HISTORY]: a fresh home with settings pointing every host at the
# simulator's port, the stored administrator password (empty: none) and optionally a
# prepared history; then the program, until its window shows and its first poll is done.
start_program() {
  local password=$1 history=${2:-}
  local home="$WORK/home"
  rm -rf "$home"
  mkdir -p "$home/config/KorvoWiMaxTool" "$home/data" "$home/state/KorvoWiMaxTool"
  mkdir -m 700 "$home/runtime"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  export XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
  SETTINGS="$XDG_CONFIG_HOME/KorvoWiMaxTool/KorvoWiMaxTool.ini"
  local stored=""
  [ -n "$password" ] && stored=$(scramble_password "$password")
  (umask 077 && cat >"$SETTINGS" <<INI
[application_info]
reload_cycle=600000
window_pos_x=120
window_pos_y=80
app_keep_task=1
[router_info]
connect_domain=127.0.0.1:$PORT
router_host=127.0.0.1:$PORT
maker_host=127.0.0.1:$PORT
connect_rt_pw=$stored
INI
  )
  if [ -n "$history" ]; then
    cp "$history" "$XDG_STATE_HOME/KorvoWiMaxTool/history.log"
  fi
  if [ "$DARK" = 1 ]; then
    # What a dark desktop theme hands a Qt program: qt6ct's platform theme with its "darker"
    # colour scheme and the Fusion style.
    mkdir -p "$XDG_CONFIG_HOME/qt6ct"
    cat >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
CONF
    export QT_QPA_PLATFORMTHEME=qt6ct
  fi
  "$PROGRAM" --language "$LANGUAGE_CODE" >"$WORK/program.log" 2>&1 &
  PROGRAM_PID=$!
  wait_for 20 has_window "Korvo WiMAX Tool" || fail "the window did not appear"
  WINDOW=$(window_of "Korvo WiMAX Tool")
  sleep 2  # the first status poll and its painting
}
stop_program() {
  [ -n "$PROGRAM_PID" ] || return 0
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
}

size_of() {  # size_of WINDOW: sets W and H (getwindowgeometry --shell would set WINDOW too)
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$1")
  W=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  H=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
}
expand() {  # the detail button
  press "$WINDOW" alt+d
  sleep 0.7
}

# A day of polls every two minutes: the battery drains and charges, the radio level and the
# connection wander, and the router was out of reach for half an hour.
HISTORY="$WORK/history.log"
python3 - "$HISTORY" <<'PY'
import sys, time, zlib, math
now = int(time.time())
lines = []
def record(kind, t, percent, charging, bars, radio, connection):
    body = "%s %d %d %d %d %d %d" % (kind, t, percent, charging, bars, radio, connection)
    lines.append("%s %08x\n" % (body, zlib.crc32(body.encode()) & 0xFFFFFFFF))
battery = 90.0
charging = False
start = now - 24 * 3600
for i in range(24 * 30 + 1):
    t = start + i * 120
    if now - 9 * 3600 <= t < now - 8.5 * 3600:
        if not lines or not lines[-1].startswith("G"):
            record("G", t, 0, 0, 0, 0, 0)
        continue
    if charging:
        battery = min(100.0, battery + 1.6)
        charging = battery < 100.0
    else:
        battery = max(0.0, battery - 0.22)
        charging = battery <= 12.0
    percent = -1 if charging else int(round(battery))
    bars = min(10, int(math.ceil(battery / 10.0)))
    radio = max(0, min(6, int(round(4 + 2 * math.sin(i / 23.0)))))
    connection = 1 if 300 <= i % 360 < 340 else 2
    record("S", t, percent, 1 if charging else 0, bars, radio, connection)
open(sys.argv[1], "w").writelines(lines)
PY

# --- 1: the router as usual ----------------------------------------------------------------
start_sim --admin-password "$ADMIN_PASSWORD"
start_program "$ADMIN_PASSWORD" "$HISTORY"
shot "Korvo WiMAX Tool" window-collapsed
tray_shot tray
import -window root "$OUT/window-collapsed-screen.png"

# The tray icon's menu, by a right click on the icon at the right end of the panel.
xdotool mousemove $((SCREEN_W - $(px 12))) $((TRAY_H / 2)) click 3
sleep 0.8
screen_crop 240 120 560 0 tray-menu
xdotool key Escape
sleep 0.3

# The menus: the system menu by a click on the menu bar, the help menu by Alt+H.
system_menu() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool mousemove --window "$WINDOW" "$(px 20)" "$(px 8)" click 1
  sleep 0.6
}
system_menu
screen_crop 340 260 110 70 menu-system
xdotool key Escape Escape
sleep 0.3
press "$WINDOW" alt+h
sleep 0.6
screen_crop 340 120 110 70 menu-help
xdotool key Escape Escape
sleep 0.3

expand
shot "Korvo WiMAX Tool" window-expanded
import -window root "$OUT/window-expanded-screen.png"

# The reboot question (message 110) with the language's buttons; No keeps the router running.
press "$WINDOW" alt+r
shot KorvoWiMaxTool message-reboot
QUESTION=$(window_of KorvoWiMaxTool)
press "$QUESTION" Escape
closed "$QUESTION" KorvoWiMaxTool

# Options with a stored password: only the address can be changed.
system_menu
xdotool key "$OPTIONS_KEY"
shot "$OPTIONS_TITLE" options-ordinary
OPTIONS=$(window_of "$OPTIONS_TITLE")
xdotool key Tab Tab Tab space  # from the address field over the language and OK to Cancel
closed "$OPTIONS" "$OPTIONS_TITLE"

# About, then its detail link (at 214, 47 of the 249 x 65 dialog units).
press "$WINDOW" alt+h
sleep 0.4
xdotool key "$ABOUT_KEY"
shot "$ABOUT_TITLE" about
ABOUT=$(window_of "$ABOUT_TITLE")
size_of "$ABOUT"
xdotool mousemove --window "$ABOUT" $((W * 220 / 249)) $((H * 52 / 65))
sleep 0.5
import -window "$ABOUT" "$OUT/about-link-hover.png"
xdotool click 1
shot "$DETAILS_TITLE" version-detail
press "$(window_of "$DETAILS_TITLE")" Return
sleep 0.5
press "$ABOUT" Return
sleep 0.5

# The history window: the fourth item of the system menu (opened by the mouse, nothing is
# highlighted yet).
system_menu
xdotool key Down Down Down Down Return
shot "$HISTORY_TITLE" history
stop_program
stop_sim

# --- 2: public wireless LAN, with the switch button ------------------------------------------
start_sim --admin-password "$ADMIN_PASSWORD" --connection public --radio 3 --battery 55
start_program "$ADMIN_PASSWORD"
shot "Korvo WiMAX Tool" window-public-lan
stop_program
stop_sim

# --- 3: charging ------------------------------------------------------------------------------
start_sim --admin-password "$ADMIN_PASSWORD" --charging --battery 40 --radio 6
start_program "$ADMIN_PASSWORD"
shot "Korvo WiMAX Tool" window-charging
tray_shot tray-charging
stop_program
stop_sim

# --- 4: low battery: the warning, then the window -----------------------------------------------
start_sim --admin-password "$ADMIN_PASSWORD" --battery 15 --radio 2
start_program "$ADMIN_PASSWORD"
if has_window KorvoWiMaxTool; then
  shot KorvoWiMaxTool message-low-battery
  press "$(window_of KorvoWiMaxTool)" Return
  sleep 0.5
fi
shot "Korvo WiMAX Tool" window-low-battery
tray_shot tray-low-battery
stop_program
stop_sim

# --- 5: no internet connection ------------------------------------------------------------------
start_sim --admin-password "$ADMIN_PASSWORD" --connection none --radio 0 --battery 100
start_program "$ADMIN_PASSWORD"
shot "Korvo WiMAX Tool" window-no-internet
stop_program
stop_sim

# --- 6: the router cannot be reached: a port nobody listens on ----------------------------------
start_sim
stop_sim
start_program "$ADMIN_PASSWORD"
shot "Korvo WiMAX Tool" window-unreachable
expand
shot "Korvo WiMAX Tool" window-unreachable-expanded
tray_shot tray-unreachable
stop_program

# --- 7: a router without administrator password: message 151, then setup mode ------------------
start_sim
start_program ""
shot KorvoWiMaxTool message-setup
press "$(window_of KorvoWiMaxTool)" Return
shot "$OPTIONS_TITLE" options-setup
stop_program
stop_sim

# --- 8: a stored password the router refuses for a command: message 165, then retry mode -------
start_sim --admin-password "$ADMIN_PASSWORD"
start_program "not-the-router-password"
expand
press "$WINDOW" alt+r
wait_for 10 has_window KorvoWiMaxTool || fail "no reboot question"
QUESTION=$(window_of KorvoWiMaxTool)
press "$QUESTION" Return  # yes: reboot
closed "$QUESTION" KorvoWiMaxTool
shot KorvoWiMaxTool message-retry
press "$(window_of KorvoWiMaxTool)" Return
shot "$OPTIONS_TITLE" options-retry
stop_program
stop_sim

echo "screenshots in $OUT/"
