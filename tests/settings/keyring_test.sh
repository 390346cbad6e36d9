#!/bin/sh
# Runs the keyring checks (the program given) against a GNOME Keyring of their own on a
# session bus of their own, in a throw-away home folder. Exit 77 (skipped) when that keyring
# cannot be started here.
set -u
checks=$1

if ! command -v dbus-run-session >/dev/null 2>&1 ||
   ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "SKIP: dbus-run-session or gnome-keyring-daemon is missing"
  exit 77
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/korvo-keyring-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 0700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
# No display either: a keyring prompt fails at once instead of waiting for a person.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY
export KORVO_PRIVATE_KEYRING=1

# One private session: the daemon forks and goes with the bus when dbus-run-session ends. It
# makes the default "login" collection only for a non-empty unlock password (an empty one
# leaves just the session collection, and storing would ask a prompter that cannot run here);
# this one is thrown away with the home folder.
in_session() {
  dbus-run-session -- sh -c '
    if ! printf "korvo" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    then
      echo "SKIP: gnome-keyring-daemon did not start"
      exit 77
    fi
    exec "$@"' sh "$@"
  status=$?
  if [ "$status" -eq 127 ]; then
    echo "SKIP: no session bus could be started"
    exit 77
  fi
  [ "$status" -eq 0 ] || exit "$status"
}

# The locked keyring stays locked, so it gets a session of its own.
in_session "$checks" --gtest_filter=-KeyringLockedTest.*
in_session "$checks" --gtest_filter=KeyringLockedTest.*
