#!/bin/sh
# Runs the keyring checks (the program given) against a GNOME Keyring of their own on a
# session bus of their own, in a throw-away home folder, in both states a desktop leaves it
# in: with an unlocked login collection (a PAM log-in), and started bare, without any
# collection (window managers, Xfce or LXQt without PAM unlock). A monitor on the bus fails
# the run when anything the program does would make the keyring ask the user (a prompt, a
# new collection, an unlock). Exit 77 (skipped) when that keyring cannot be started here.
set -u
checks=$1

for tool in dbus-run-session dbus-monitor gnome-keyring-daemon secret-tool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing"
    exit 77
  fi
done

home=$(mktemp -d "${TMPDIR:-/tmp}/korvo-keyring-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 0700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" KORVO_MONITOR_LOG="$home/bus.log"
# No display either: a keyring prompt fails at once instead of waiting for a person.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY
export KORVO_PRIVATE_KEYRING=1

# One private session: the daemon forks and goes with the bus when dbus-run-session ends.
# "login": the default "login" collection, made and unlocked with a password, as a PAM
# log-in does (an empty password would leave just the session collection). "bare": no
# collection at all; the first store of a careless program would prompt "Choose password
# for new keyring". The keyring is thrown away with the home folder.
# After the checks, "control" makes a plain libsecret store (secret-tool) in the bare
# keyring, which asks for a new collection: the monitor must see that, or it could not see
# the program do it either.
in_session() {
  dbus-run-session -- sh -c '
    state=$1
    control=$2
    shift 2
    if [ "$state" = login ]; then
      printf "korvo" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    else
      gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
    fi || { echo "SKIP: gnome-keyring-daemon did not start"; exit 77; }

    log=$KORVO_MONITOR_LOG
    : >"$log"
    dbus-monitor --session "type=method_call,interface=org.freedesktop.Secret.Prompt" \
      "type=method_call,member=CreateCollection" "type=method_call,member=Unlock" \
      >"$log" 2>&1 &
    monitor=$!
    waited=0
    until grep -q "member=NameLost" "$log"; do
      waited=$((waited + 1))
      [ "$waited" -le 200 ] || { echo "FAIL: the bus monitor did not start"; exit 1; }
      sleep 0.05
    done

    "$@"
    status=$?
    if grep -E "member=(Prompt|CreateCollection|Unlock)" "$log"; then
      echo "FAIL: the program made the keyring ask the user (above)"
      status=1
    fi
    if [ "$control" = control ]; then
      printf pw | secret-tool store --label=control korvo-control 1 >/dev/null 2>&1
      waited=0
      until grep -q "member=CreateCollection" "$log"; do
        waited=$((waited + 1))
        [ "$waited" -le 100 ] || { echo "FAIL: the monitor saw no request for a collection"; \
                                   status=1; break; }
        sleep 0.05
      done
    fi
    kill "$monitor" 2>/dev/null
    exit "$status"' sh "$@"
  status=$?
  if [ "$status" -eq 127 ]; then
    echo "SKIP: no session bus could be started"
    exit 77
  fi
  [ "$status" -eq 0 ] || exit "$status"
}

in_session login - "$checks" --gtest_filter=-KeyringLockedTest.*:KeyringWithoutCollectionTest.*
# The locked keyring stays locked, so it gets a session of its own.
in_session login - "$checks" --gtest_filter=KeyringLockedTest.*
# The keyrings the sessions before left on disk would be found again.
rm -rf "$XDG_DATA_HOME/keyrings"
in_session bare control "$checks" --gtest_filter=KeyringWithoutCollectionTest.*
