# shellcheck shell=bash
# Helpers of the real-desktop tests, sourced by each. The caller sets PROGRAM, SIM, PICTURES
# and SOURCE_DIR, and calls desktop_begin first.
#
# Every run gets a private home and runtime folder, a session bus of its own with only the
# services a test puts there (so the keyring is in exactly the state the test wants, and a
# keyring prompt shows up as a file), and the router simulator on 127.0.0.1.

# shellcheck source=scripts/lib/headless.sh
. "$SOURCE_DIR/scripts/lib/headless.sh"

ADMIN_PASSWORD=desktop-pw
# At the simulator's 80 % the notification icon is the battery with eight bars.
BATTERY_ICON=320
MAIN_TITLE="Korvo WiMAX Tool"
# The longest an end may take, with a router that answers and the keyring in any state.
END_LIMIT_MS=1000

desktop_begin() {  # desktop_begin NAME: the temporary folder WORK, cleanup on exit
  TEST_NAME=$1
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvo-$1.XXXXXX")
  chmod 755 "$WORK"
  PIDS=()
  trap desktop_cleanup EXIT
}

# In a session script: its own processes end with it.
session_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait
}

desktop_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}

fail() {
  echo "$TEST_NAME: FAILED: $*" >&2
  local log
  for log in "$WORK"/*.log "$WORK"/*/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

note() { echo "$TEST_NAME: $*"; }

# needs TOOL...: exits 77 (skipped) when one is not installed.
needs() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$TEST_NAME: $tool is not installed; skipped"
      exit 77
    fi
  done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# session_dirs ROOT: a private home and runtime folder under ROOT, exported.
session_dirs() {
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data"
  export XDG_STATE_HOME="$1/state" XDG_CACHE_HOME="$1/cache" XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# bus_config FILE SERVICE...: a session bus that can start only the named services (from the
# system's service files), and a keyring prompter that only leaves $WORK/prompted behind.
bus_config() {
  local file=$1 services="$WORK/bus-services" name
  shift
  mkdir -p "$services"
  for name in "$@"; do
    [ -f "/usr/share/dbus-1/services/$name.service" ] &&
      ln -sf "/usr/share/dbus-1/services/$name.service" "$services/"
  done
  for name in org.gnome.keyring.SystemPrompter org.gnome.keyring.PrivatePrompter; do
    printf '[D-BUS Service]\nName=%s\nExec=/usr/bin/touch %s\n' "$name" "$WORK/prompted" \
      >"$services/$name.service"
  done
  cat >"$file" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
}

# start_router: the simulator on a port the kernel picks; sets HOST.
start_router() {
  "$SIM" --listen 127.0.0.1:0 --port-file "$WORK/port" --admin-password "$ADMIN_PASSWORD" \
    >"$WORK/sim.log" 2>&1 &
  PIDS+=($!)
  wait_for 10 test -s "$WORK/port" || fail "the simulator wrote no port"
  HOST="127.0.0.1:$(tr -d ' \n' <"$WORK/port")"
}

# new_profile NAME [X Y]: settings of their own for one run of the program (settings file,
# key file, history), with the administrator password in its older scrambled form, so the
# end has to seal it with the per-user key. Sets PROFILE and SETTINGS.
new_profile() {
  PROFILE="$WORK/$1"
  SETTINGS="$PROFILE/config/KorvoWiMaxTool/KorvoWiMaxTool.ini"
  mkdir -m 700 -p "$(dirname "$SETTINGS")" "$PROFILE/data" "$PROFILE/state"
  (umask 077 && cat >"$SETTINGS" <<INI
[application_info]
window_pos_x=${2:-120}
window_pos_y=${3:-90}
[router_info]
connect_domain=$HOST
router_host=$HOST
maker_host=$HOST
connect_rt_pw=$(scramble_password "$ADMIN_PASSWORD")
INI
  )
}

# start_program [ENV=VALUE...]: the program on the profile made last; sets PROGRAM_PID.
start_program() {
  rm -f "$PROFILE/painted"
  env XDG_CONFIG_HOME="$PROFILE/config" XDG_DATA_HOME="$PROFILE/data" \
    XDG_STATE_HOME="$PROFILE/state" KORVO_REPORT_FIRST_PAINT="$PROFILE/painted" "$@" \
    "$PROGRAM" >"$PROFILE/program.log" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
}

program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

wait_painted() {
  wait_for 20 test -s "$PROFILE/painted" || fail "the window was never painted"
}

# wait_ended MS [unsealed]: until the program has ended, at most MS milliseconds after
# START_MS; checks that it ended well, in time, and saved its settings with the password
# sealed (or, with "unsealed", still in the form it had).
wait_ended() {
  local limit=$1 deadline=$((START_MS + $1)) status
  while program_running && [ "$(now_ms)" -le "$deadline" ]; do sleep 0.02; done
  ELAPSED_MS=$(($(now_ms) - START_MS))
  program_running && fail "the program had not ended ${limit} ms after it was asked to"
  wait "$PROGRAM_PID"
  status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  grep -q '^app_keep_task=' "$SETTINGS" || fail "the settings were not saved at the end"
  if [ "${2:-}" = unsealed ]; then
    grep -qx "connect_rt_pw=$(scramble_password "$ADMIN_PASSWORD")" "$SETTINGS" ||
      fail "the password lost the form it had"
  else
    grep -q '^connect_rt_pw=enc1:' "$SETTINGS" || fail "the password was not sealed at the end"
  fi
}

# end_program: SIGTERM, as the session's end sends it.
end_program() {
  START_MS=$(now_ms)
  kill -TERM "$PROGRAM_PID"
  wait_ended "$END_LIMIT_MS"
}

sni() { /usr/bin/python3 "$SOURCE_DIR/tests/desktop/sni.py" "$1" "$PROGRAM_PID" "${@:2}"; }

# The keyring in one of its three states, checked through its default alias. Our daemon runs
# in the foreground so it can be ended; its collections live in a folder of its own.
KEYRING_PID=
keyring_state() {  # keyring_state none|no-login|login
  keyring_stop
  rm -f "$WORK/prompted"
  local dir="$WORK/keyring-$1" expected=
  rm -rf "$dir"
  mkdir -m 700 -p "$dir/data"
  case $1 in
    none)
      bus_has org.freedesktop.secrets && fail "a keyring is still there"
      return 0
      ;;
    no-login)
      HOME="$dir" XDG_DATA_HOME="$dir/data" gnome-keyring-daemon --foreground \
        --components=secrets >"$WORK/keyring.log" 2>&1 &
      KEYRING_PID=$!
      expected=/
      ;;
    login)
      # As a PAM log-in does: the daemon unlocks (here: creates) the login collection with the
      # password, then the secrets component is started in it.
      printf '%s' keyring-pw | HOME="$dir" XDG_DATA_HOME="$dir/data" gnome-keyring-daemon \
        --foreground --login >"$WORK/keyring.log" 2>&1 &
      KEYRING_PID=$!
      wait_for 10 test -S "$XDG_RUNTIME_DIR/keyring/control" || fail "the login keyring did not start"
      HOME="$dir" XDG_DATA_HOME="$dir/data" gnome-keyring-daemon --start --components=secrets \
        >/dev/null 2>>"$WORK/keyring.log"
      expected=/org/freedesktop/secrets/collection/login
      ;;
  esac
  PIDS+=("$KEYRING_PID")
  wait_for 10 bus_has org.freedesktop.secrets || fail "the keyring ($1) did not start"
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.ReadAlias string:default | grep -q "object path \"$expected\"" ||
    fail "the keyring is not in the state $1"
}

keyring_stop() {
  [ -n "$KEYRING_PID" ] || return 0
  kill -CONT "$KEYRING_PID" 2>/dev/null
  kill "$KEYRING_PID" 2>/dev/null
  wait "$KEYRING_PID" 2>/dev/null
  KEYRING_PID=
  for _ in $(seq 100); do bus_has org.freedesktop.secrets || break; sleep 0.05; done
  rm -rf "$XDG_RUNTIME_DIR/keyring"
}

bus_has() {  # bus_has NAME: someone owns NAME on the session bus
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# keyring_exits: in each keyring state, one start and end of the program: the end takes less
# than END_LIMIT_MS, saves, and never makes the keyring prompt or create a collection.
# START_ARGS (an array) is passed to start_program; READY is a command that waits until the
# program has polled.
keyring_exits() {
  local state
  for state in none no-login login; do
    keyring_state "$state"
    new_profile "keyring-$state"
    start_program "${START_ARGS[@]}"
    $READY
    end_program
    note "end with the keyring $state: $ELAPSED_MS ms"
    [ ! -e "$WORK/prompted" ] || fail "the program made the keyring ($state) prompt"
    if [ "$state" = no-login ]; then
      [ -z "$(ls -A "$WORK/keyring-$state/data/keyrings" 2>/dev/null)" ] ||
        fail "the program made the keyring create a collection"
    fi
    if [ "$state" = login ]; then
      [ ! -e "$PROFILE/data/KorvoWiMaxTool/secret.key" ] ||
        fail "with an unlocked login collection the key belongs in the keyring"
    fi
  done
  keyring_stop
}

# keyring_hung_exit: a keyring that is there but does not answer (stopped) holds the end up
# no longer than the program's short time-out at the end; everything but the password (which
# would need the keyring's key) is saved, and the password keeps its stored form.
keyring_hung_exit() {
  keyring_state no-login
  new_profile keyring-hung
  start_program "${START_ARGS[@]}"
  $READY
  kill -STOP "$KEYRING_PID"
  end_program_unsealed
  note "end with a keyring that does not answer: $ELAPSED_MS ms"
  keyring_stop
}

end_program_unsealed() {
  START_MS=$(now_ms)
  kill -TERM "$PROGRAM_PID"
  wait_ended "$END_LIMIT_MS" unsealed
}
