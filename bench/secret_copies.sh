#!/usr/bin/env bash
# Counts the copies of the router's passwords in the memory of the running programs, as a
# core dump of them would hold them. Each program runs against the router simulator on
# 127.0.0.1 with throw-away administrator and remote-control passwords in its settings (the
# administrator's stored encrypted, as the desktop program saves it), and is dumped with gcore.
# The programs make themselves non-dumpable: root's gcore reads them as they run for users;
# run by another user, they are started with KORVO_ALLOW_CORE_DUMPS=1 so that gcore may.
#   window   the desktop program under Xvfb after its first poll, a reload, a reboot (its
#            question answered) and the options dialog opened and cancelled, dumped while it
#            runs
#   status   korvo-wimax status, dumped at its exit (exit_group)
#   watch    korvo-wimax status --watch after two polls, dumped while it runs
#   reboot   korvo-wimax --yes reboot, dumped at its exit
#   serve    korvo-wimax-serve after two polls, dumped while it runs
# The dump is searched for the administrator password, the remote-control password, the
# Authorization header's base64 of user:password for each, in UTF-8 and in UTF-16 (Qt's own
# texts), and for the older scrambled stored form of each, which reverses to the password
# (the settings start with both in it; the window's save replaces the administrator's by the
# encrypted form, the remote-control password is never written). One line per program and
# pattern.
#   bench/secret_copies.sh [BUILD_DIR]      (default build)
#   SECRET_COPIES_KEEP=1 ...                keep the temporary folder and the dumps
# Needs gdb (gcore), python3, and for the window Xvfb and xdotool; a program whose tools are
# missing is left out.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
BUILD_DIR=${1:-build}
SIM="$BUILD_DIR/tools/router-sim/korvo-router-sim"
CLI="$BUILD_DIR/cli/korvo-wimax"
SERVE="$BUILD_DIR/cli/korvo-wimax-serve"
PROGRAM="$BUILD_DIR/app/KorvoWiMaxTool"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-secrets.XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${SECRET_COPIES_KEEP:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
# shellcheck source=scripts/lib/headless.sh
. scripts/lib/headless.sh

command -v gcore >/dev/null 2>&1 || { echo "secret_copies: gdb (gcore) is not installed" >&2; exit 1; }

# Eleven characters, as a user's would be: short texts are kept inside their string objects.
ADMIN_PASSWORD="Kv-$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"
REMOTE_PASSWORD="Rc-$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"
"$SIM" --listen 127.0.0.1:0 --port-file "$WORK/port" --admin-password "$ADMIN_PASSWORD" \
  --remote-password "$REMOTE_PASSWORD" \
  --reboot-seconds 1 --log "$WORK/requests" >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
PIDS+=("$SIM_PID")
wait_for 10 test -s "$WORK/port" || { echo "secret_copies: the simulator wrote no port" >&2; exit 1; }
HOST="127.0.0.1:$(tr -d ' \n' <"$WORK/port")"

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/runtime"
if [ "$(id -u)" -eq 0 ]; then
  unset KORVO_ALLOW_CORE_DUMPS
else
  export KORVO_ALLOW_CORE_DUMPS=1
fi
unset DBUS_SESSION_BUS_ADDRESS  # the key stays in its key file, out of any keyring
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SETTINGS="$XDG_CONFIG_HOME/KorvoWiMaxTool/KorvoWiMaxTool.ini"
mkdir -m 700 -p "$(dirname "$SETTINGS")"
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
connect_pass=$(scramble_password "$REMOTE_PASSWORD")
INI
)

count() {  # count NAME CORE: the lines of one dump
  python3 - "$1" "$2" "$ADMIN_PASSWORD" "$REMOTE_PASSWORD" <<'PY'
import base64, sys
name, core, admin, remote = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
remote_user = "quiet-fawn"  # the built-in remote-control account
data = open(core, "rb").read()
def scrambled(text):  # the older stored form, which reverses to the password
    b = bytearray(text.encode())
    for i, c in enumerate(b):
        b[i] = ((c << 1) | (c >> 7)) & 0xFF if i % 2 == 0 else ((c >> 1) | (c << 7)) & 0xFF
    return base64.b64encode(bytes(b))
patterns = [
    ("admin password", admin.encode()),
    ("admin base64 admin:pw", base64.b64encode(b"admin:" + admin.encode())),
    ("remote password", remote.encode()),
    ("remote base64 user:pw", base64.b64encode(f"{remote_user}:{remote}".encode())),
    ("admin older stored form", scrambled(admin)),
    ("remote older stored form", scrambled(remote)),
]
for label, p in patterns:
    print(f"{name:8} {label:24} utf-8 {data.count(p):3}  utf-16 {data.count(p.decode().encode('utf-16-le')):3}")
PY
}

dump_at_exit() {  # dump_at_exit NAME COMMAND...: runs COMMAND under gdb, dumped at _exit
  local name=$1
  shift
  gdb -nx -batch -ex 'set pagination off' -ex 'set confirm off' -ex 'catch syscall exit_group' -ex run \
    -ex "gcore $WORK/$name.core" -ex kill --args "$@" >"$WORK/$name.gdb" 2>&1
  if [ -s "$WORK/$name.core" ]; then
    count "$name" "$WORK/$name.core"
  else
    echo "$name: no dump (see below)" >&2
    cat "$WORK/$name.gdb" >&2
  fi
  [ -n "${SECRET_COPIES_KEEP:-}" ] || rm -f "$WORK/$name.core"
}

dump_running() {  # dump_running NAME PID
  gcore -o "$WORK/$1" "$2" >"$WORK/$1.gdb" 2>&1
  if [ -s "$WORK/$1.$2" ]; then
    count "$1" "$WORK/$1.$2"
  else
    echo "$1: no dump" >&2
    cat "$WORK/$1.gdb" >&2
  fi
  rm -f "$WORK/$1.$2"
}

# The window first: it saves the password in its encrypted form at its exit, which the
# other programs then open as they would on a user's machine.
if command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && [ -x "$PROGRAM" ]; then
  start_xvfb 1024x768x24 "$WORK/xvfb.log" || { echo "secret_copies: Xvfb did not start" >&2; exit 1; }
  if command -v trayer >/dev/null 2>&1; then  # a tray, as on a desktop
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
      --transparent false >"$WORK/trayer.log" 2>&1 &
    PIDS+=("$!")
  fi
  window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
  has_window() { [ -n "$(window_of "$1")" ]; }
  press() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    shift
    xdotool key --clearmodifiers "$@"
  }
  QT_QPA_PLATFORM=xcb "$PROGRAM" >"$WORK/window.log" 2>&1 &
  WINDOW_PID=$!
  PIDS+=("$WINDOW_PID")
  if wait_for 20 has_window "Korvo WiMAX Tool"; then
    WINDOW=$(window_of "Korvo WiMAX Tool")
    sleep 2              # the first poll
    press "$WINDOW" alt+g  # reload
    sleep 1
    press "$WINDOW" alt+d
    sleep 0.5
    press "$WINDOW" alt+r  # reboot, its question answered by Enter
    wait_for 10 has_window KorvoWiMaxTool && press "$(window_of KorvoWiMaxTool)" Return
    sleep 2
    # The options dialog, which shows the stored password in its field, opened and cancelled.
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool mousemove --window "$WINDOW" 20 8 click 1  # the system menu
    sleep 0.6
    xdotool key s
    if wait_for 10 has_window "環境設定"; then
      OPTIONS=$(window_of "環境設定")
      press "$OPTIONS" Tab Tab space  # from the address field over OK to Cancel
      wait_for 10 bash -c "! xdotool search --onlyvisible --name '^環境設定\$' >/dev/null 2>&1" ||
        echo "secret_copies: the options dialog stayed open" >&2
    else
      echo "secret_copies: the options dialog did not open" >&2
    fi
    sleep 0.5
    dump_running window "$WINDOW_PID"
  else
    echo "secret_copies: the window did not appear" >&2
  fi
  kill -TERM "$WINDOW_PID"
  wait "$WINDOW_PID" 2>/dev/null
  grep -q '^connect_rt_pw=enc1:' "$SETTINGS" ||
    echo "secret_copies: the window did not save the encrypted password" >&2
  sleep 1  # the simulated reboot is over
fi

dump_at_exit status "$CLI" --settings "$SETTINGS" status
# korvo-wimax status --watch after two polls, dumped while it runs.
sed 's/^reload_cycle=.*/reload_cycle=1000/' "$SETTINGS" >"$WORK/fast.ini"
chmod 600 "$WORK/fast.ini"
"$CLI" --settings "$WORK/fast.ini" status --watch >"$WORK/watch.log" 2>&1 &
WATCH_PID=$!
PIDS+=("$WATCH_PID")
sleep 2.5
dump_running watch "$WATCH_PID"
kill -TERM "$WATCH_PID"
dump_at_exit reboot "$CLI" --settings "$SETTINGS" --yes reboot
sleep 1.5

if [ -x "$SERVE" ]; then
  "$SERVE" --settings "$WORK/fast.ini" serve --metrics 127.0.0.1:0 >"$WORK/serve.log" 2>&1 &
  SERVE_PID=$!
  PIDS+=("$SERVE_PID")
  sleep 3
  if kill -0 "$SERVE_PID" 2>/dev/null; then
    dump_running serve "$SERVE_PID"
  else
    echo "secret_copies: serve ended:" >&2
    cat "$WORK/serve.log" >&2
  fi
fi

# The simulator writes its request log when it ends: the posts show the commands were sent.
kill -TERM "$SIM_PID"
wait "$SIM_PID" 2>/dev/null
echo "router simulator: $(grep -c '^GET ' "$WORK/requests") reads, $(grep -c '^POST ' "$WORK/requests") posts"
