#!/usr/bin/env bash
# The real program under Xvfb (trayer as the tray) against the router simulator program,
# driven from outside with xdotool: reload, reboot with its question answered by Enter,
# the exit command, and standby, which ends the program by itself. The simulator's request
# log then has to show the reads and the posts. Last, the program on a desktop in English:
# its About and History windows by their access keys, titled as the catalogue says, and the
# exit command by its English key.
#   window_e2e.sh PROGRAM SIMULATOR
# Exits 77 (skipped) when Xvfb, xdotool, trayer or python3 is missing.
set -uo pipefail

PROGRAM=$1
SIM=$2
for tool in Xvfb xdotool trayer python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "e2e: $tool is not installed; skipped"
    exit 77
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-e2e.XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  for log in "$WORK"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# shellcheck source=scripts/lib/headless.sh
. "$(dirname "$0")/../../scripts/lib/headless.sh"

start_xvfb 1024x768x24 "$WORK/xvfb.log" || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb

trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
  --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)

ADMIN_PASSWORD="e2e-$$-pw"
"$SIM" --listen 127.0.0.1:0 --port-file "$WORK/port" --log "$WORK/requests" \
  --admin-password "$ADMIN_PASSWORD" --reboot-seconds 1 >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
PIDS+=($SIM_PID)
wait_for 10 test -s "$WORK/port" || fail "the simulator wrote no port"
HOST="127.0.0.1:$(tr -d ' \n' <"$WORK/port")"

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/runtime"
# No session bus: the program's key stays in its key file here, never in the user's keyring.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SETTINGS="$XDG_CONFIG_HOME/KorvoWiMaxTool/KorvoWiMaxTool.ini"
mkdir -m 700 -p "$(dirname "$SETTINGS")"
# The administrator password in the older scrambled form, which the program reads.
SCRAMBLED=$(scramble_password "$ADMIN_PASSWORD")
# A long poll cycle: every status read in the log is one the test asked for.
(umask 077 && cat >"$SETTINGS" <<INI
[application_info]
reload_cycle=600000
window_pos_x=100
window_pos_y=100
[router_info]
connect_domain=$HOST
router_host=$HOST
maker_host=$HOST
connect_rt_pw=$SCRAMBLED
INI
)

window_of() {  # window_of TITLE: the id of the mapped window with exactly that title
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}
has_window() { [ -n "$(window_of "$1")" ]; }
press() {  # press WINDOW KEYS...: focus the window, then type
  local window=$1
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers "$@"
}
answer_question() {  # a message box of the program: Enter takes its default button
  wait_for 10 has_window KorvoWiMaxTool || fail "no question was asked"
  press "$(window_of KorvoWiMaxTool)" Return
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^KorvoWiMaxTool\$' >/dev/null 2>&1" ||
    fail "the question stayed open"
}

echo "e2e: run 1: reload, reboot, exit"
"$PROGRAM" >"$WORK/program1.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)
wait_for 20 has_window "Korvo WiMAX Tool" || fail "the window did not appear"
WINDOW=$(window_of "Korvo WiMAX Tool")
sleep 2  # the first status poll
press "$WINDOW" alt+g            # reload
sleep 1
press "$WINDOW" alt+d            # the detail area with the text buttons
sleep 0.5
press "$WINDOW" alt+r            # reboot: "再起動を実行しますか？"
answer_question
sleep 2
# The exit command of the system menu, by the mouse on the menu bar, then its mnemonic.
xdotool mousemove --window "$WINDOW" 20 8 click 1
sleep 0.5
xdotool key x
wait_for 20 bash -c "! kill -0 $PROGRAM_PID 2>/dev/null" || fail "the exit command did not end the program"
wait "$PROGRAM_PID"
[ $? -eq 0 ] || fail "run 1 ended with a failure"
grep -q '^window_pos_x=' "$SETTINGS" || fail "the settings were not saved at the end"

echo "e2e: run 2: standby ends the program"
sleep 1  # the simulated reboot is over
"$PROGRAM" >"$WORK/program2.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)
wait_for 20 has_window "Korvo WiMAX Tool" || fail "the window did not appear again"
WINDOW=$(window_of "Korvo WiMAX Tool")
sleep 2
press "$WINDOW" alt+d
sleep 0.5
press "$WINDOW" alt+t            # standby: "休止状態に移行して、アプリケーションを終了します。..."
answer_question
wait_for 30 bash -c "! kill -0 $PROGRAM_PID 2>/dev/null" || fail "standby did not end the program"
wait "$PROGRAM_PID"
[ $? -eq 0 ] || fail "run 2 ended with a failure"

# The simulator writes its request log when it ends.
kill -TERM "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
test -s "$WORK/requests" || fail "the simulator wrote no request log"
echo "e2e: requests"
cat "$WORK/requests"

python3 - "$WORK/requests" <<'PY' || fail "the request log lacks what the commands send"
import sys
lines = [l.rstrip("\n") for l in open(sys.argv[1])]
status = "GET /index.cgi/info_remote_main HTTP/1.0"
reboot = "POST /index.cgi/info_btn_reboot HTTP/1.1"
standby = "POST /index.cgi/info_btn_standby HTTP/1.1"
assert lines.count(reboot) == 1, "one reboot post"
assert lines.count(standby) == 1, "one standby post"
before_reboot = lines[: lines.index(reboot)]
assert before_reboot.count(status) >= 2, "the first poll and the reload before the reboot"
assert lines.index(reboot) < lines.index(standby)
PY
echo "e2e: run 3: in English"
# english NAME: the English of a text of the string table, from the catalogue.
english() {
  python3 - "$1" "$(dirname "$0")/../../translations/korvo_en.ts" <<'PY'
import sys
import xml.etree.ElementTree as ElementTree
for message in ElementTree.parse(sys.argv[2]).getroot().iter("message"):
    if message.findtext("comment") == sys.argv[1]:
        print(message.findtext("translation"))
PY
}
key_of() { english "$1" | sed -n 's/.*&\(.\).*/\1/p' | tr '[:upper:]' '[:lower:]'; }
ABOUT=$(english kAboutTitle)
HISTORY=$(english kHistoryTitle)
[ -n "$ABOUT" ] && [ -n "$HISTORY" ] || fail "the catalogue lacks the titles"
env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 "$PROGRAM" >"$WORK/program3.log" 2>&1 &
PROGRAM_PID=$!
PIDS+=($PROGRAM_PID)
wait_for 20 has_window "Korvo WiMAX Tool" || fail "the window did not appear in English"
WINDOW=$(window_of "Korvo WiMAX Tool")
press "$WINDOW" alt+h
sleep 0.5
xdotool key "$(key_of kMenuAbout)"
wait_for 10 has_window "$ABOUT" || fail "no window \"$ABOUT\" from Help, $(english kMenuAbout)"
press "$(window_of "$ABOUT")" Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$ABOUT\$' >/dev/null 2>&1" ||
  fail "About stayed open"
press "$WINDOW" alt+s
sleep 0.5
xdotool key "$(key_of kMenuHistory)"
wait_for 10 has_window "$HISTORY" || fail "no window \"$HISTORY\" from $(english kMenuHistory)"
press "$WINDOW" alt+s  # the History window may cover the menu bar
sleep 0.5
xdotool key "$(key_of kMenuExit)"
wait_for 20 bash -c "! kill -0 $PROGRAM_PID 2>/dev/null" ||
  fail "$(english kMenuExit) did not end the program"
wait "$PROGRAM_PID"
[ $? -eq 0 ] || fail "run 3 ended with a failure"
echo "e2e: passed"
