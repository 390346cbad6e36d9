#!/usr/bin/env bash
# The program on Wayland: sway with waybar's notification area, and weston, which has none.
# sway: the battery icon and the Japanese tooltip, the left click and the menu (sway cannot
# minimise: the window goes to the notification area), the menu while the About dialog (終了
# greyed) and a message box are open. weston: message 134 and the window stays. Both: the
# saved position survives the session, and the end with the keyring in each state.
# sway refuses to run as root: run as root, the sway part runs as the user nobody, with
# copies of what it needs in a folder that user can read.
#   wayland.sh PROGRAM SIMULATOR PICTURE_DIR SOURCE_DIR
# Exits 77 (skipped) when a program it needs is not installed.
set -uo pipefail

PROGRAM=$1 SIM=$2 PICTURES=$3 SOURCE_DIR=$4 MODE=${5:-}
# shellcheck source=tests/desktop/desktop_lib.sh
. "$SOURCE_DIR/tests/desktop/desktop_lib.sh"
TEST_NAME=wayland
# Under AddressSanitizer, stacks are walked slowly through libraries built without frame
# pointers, so the leak suppressions see the library in Mesa's EGL driver (which Qt's Wayland
# client loads, and which is unloaded before the leak check). Other builds ignore it.
if [ -n "${ASAN_OPTIONS:-}" ] && [[ $ASAN_OPTIONS != *fast_unwind_on_malloc* ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
# Where the program was placed last, in a settings file it could not have chosen itself.
SAVED_X=321 SAVED_Y=123

# In a session of our own: the private bus, then this script again inside it.
in_session() {  # in_session MODE
  bus_config "$WORK/bus.conf"
  dbus-run-session --config-file="$WORK/bus.conf" -- \
    bash "$0" "$PROGRAM" "$SIM" "$PICTURES" "$SOURCE_DIR" "$1" "$WORK"
}

session_begin() {
  WORK=$1
  PIDS=()
  trap session_cleanup EXIT
  session_dirs "$WORK/session"
  unset DISPLAY
  export QT_QPA_PLATFORM=wayland
}

position_kept() {
  if ! grep -qx "window_pos_x=$SAVED_X" "$SETTINGS" || ! grep -qx "window_pos_y=$SAVED_Y" "$SETTINGS"; then
    fail "$1: the saved position was not kept: $(grep window_pos "$SETTINGS" | tr '\n' ' ')"
  fi
}

case $MODE in
  "")
    needs sway swaymsg waybar wtype weston dbus-run-session dbus-send gnome-keyring-daemon \
      convert identify /usr/bin/python3
    /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
      { echo "wayland: python3-gi is not installed; skipped"; exit 77; }
    desktop_begin wayland
    mkdir "$WORK/weston"
    WORK="$WORK/weston" in_session --weston || exit 1
    if [ "$(id -u)" -ne 0 ]; then
      mkdir "$WORK/sway"
      WORK="$WORK/sway" in_session --sway
      exit $?
    fi
    needs setpriv
    # Copies the user can run and read: the build and the sources may sit in root's home.
    copy="$WORK/copy"
    mkdir -p "$copy/tests/desktop" "$copy/scripts/lib"
    cp "$PROGRAM" "$SIM" "$copy/"
    cp "$SOURCE_DIR"/tests/desktop/*.sh "$SOURCE_DIR"/tests/desktop/*.py "$copy/tests/desktop/"
    cp "$SOURCE_DIR/scripts/lib/headless.sh" "$copy/scripts/lib/"
    cp -r "$PICTURES" "$copy/pictures"
    # A sanitizer build reads its options, and suppression files, as that user too.
    sanitizer_env=()
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
      value=${!name:-}
      [ -n "$value" ] || continue
      if [[ $value =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
        cp "${BASH_REMATCH[1]}" "$copy/$name.supp"
        value=${value/"${BASH_REMATCH[1]}"/$copy/$name.supp}
      fi
      sanitizer_env+=("$name=$value")
    done
    chmod -R a+rX "$copy"
    mkdir -m 700 "$WORK/sway"
    chown nobody:nogroup "$WORK/sway"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
      env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$WORK/sway" \
      ${KEEP_WORK:+KEEP_WORK=1} "${sanitizer_env[@]}" \
      bash "$copy/tests/desktop/wayland.sh" "$copy/$(basename "$PROGRAM")" \
      "$copy/$(basename "$SIM")" "$copy/pictures" "$copy" --sway-user "$WORK/sway"
    exit $?
    ;;
  --sway-user)
    WORK=$6
    in_session --sway
    exit $?
    ;;
  --weston)
    session_begin "$6"
    weston --backend=headless-backend.so --socket=korvo-weston --idle-time=0 \
      >"$WORK/weston.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 test -S "$XDG_RUNTIME_DIR/korvo-weston" || fail "weston did not start"
    export WAYLAND_DISPLAY=korvo-weston
    start_router

    note "weston: no notification area, the position kept"
    new_profile weston "$SAVED_X" "$SAVED_Y"
    start_program
    wait_painted
    # Message 134 is shown, and the window stays for as long as the program runs.
    sleep 0.5
    program_running || fail "weston: the program ended without a notification area"
    end_program
    position_kept weston
    note "weston: the end with message 134 open: $ELAPSED_MS ms"

    note "weston: the end with the keyring in each state"
    START_ARGS=()
    READY=wait_painted
    keyring_exits
    note "weston: passed"
    exit 0
    ;;
  --sway) ;;
  *)
    echo "wayland.sh: unknown mode $MODE" >&2
    exit 2
    ;;
esac

# --- sway with waybar, as a user who is not root.
session_begin "$6"
cat >"$WORK/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800
CONF
cat >"$WORK/waybar.json" <<'JSON'
{ "position": "top", "height": 26, "modules-right": ["tray"], "tray": { "icon-size": 16 } }
JSON
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
sway_socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1; }
wait_for 10 sway_socket >/dev/null || fail "sway did not start"
SWAYSOCK=$(sway_socket)
export SWAYSOCK
wait_for 10 compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" >/dev/null || fail "sway has no display"
WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -1)")
export WAYLAND_DISPLAY
waybar -c "$WORK/waybar.json" >"$WORK/waybar.log" 2>&1 &
PIDS+=($!)
# A keyboard for the whole session (the headless output has none), so the program has one
# from its start; each later wtype types through a keyboard of its own.
wtype -s 3600000 >/dev/null 2>&1 &
PIDS+=($!)
host_registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}
wait_for 20 host_registered || fail "waybar hosts no notification items"
start_router

sway_window() {  # sway_window TITLE: a window with that title is on screen
  swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def nodes(n):
    yield n
    for k in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(k)
sys.exit(0 if any(n.get("name") == sys.argv[1] and n.get("visible")
                  for n in nodes(json.load(sys.stdin))) else 1)' "$1"
}
shown() { sway_window "$MAIN_TITLE"; }
not_shown() { ! shown; }
keys() {  # keys TITLE KEYS...: each a key, or alt+KEY
  swaymsg "[title=\"^$1\$\"] focus" >/dev/null || fail "no window $1 to type into"
  shift
  local key
  for key in "$@"; do
    case $key in
      alt+*) wtype -s 100 -M alt "${key#alt+}" -m alt ;;
      Escape) wtype -s 100 -k Escape ;;
      *) wtype -s 100 "$key" ;;
    esac
    sleep 0.15
  done
}
sni_ready() {
  sni wait 20 || fail "no notification icon"
  sni wait-tooltip "接続状態" 20 || fail "no status in the tooltip"
}

note "sway: waybar's notification area"
new_profile sway "$SAVED_X" "$SAVED_Y"
start_program
sni_ready
tip=$(sni tooltip)
[ "$tip" = "$(printf '接続状態： インターネット利用可能(WiMAX)\n通信強度： 強い\nバッテリ残量： 80％')" ] ||
  fail "sway: tooltip $tip"
picture=$(sni icon "$PICTURES") || fail "sway: the icon is not one of the program's pictures"
[ "$picture" = "$BATTERY_ICON" ] || fail "sway: the icon is picture $picture"
wait_for 10 shown || fail "sway: no window"

# sway cannot minimise: the first left click finds that out and hides the window instead.
sni activate
wait_for 5 not_shown || fail "sway: a left click left the window on screen"
sni wait-menu "元のサイズに戻す(&R)	enabled" 5 || fail "sway: the menu does not offer to restore"
sni activate
wait_for 5 shown || fail "sway: a left click did not bring the window back"
sni click "最小化(&N)" || fail "sway: no minimise item"
wait_for 5 not_shown || fail "sway: the menu did not take the window away"
sni click "元のサイズに戻す(&R)" || fail "sway: no restore item"
wait_for 5 shown || fail "sway: the menu did not bring the window back"

keys "$MAIN_TITLE" alt+h a
wait_for 10 sway_window バージョン情報 || fail "sway: the About dialog did not open"
sni wait-menu "終了(&X)	disabled" 5 || fail "sway: 終了 is not grey while About is open"
sni click "最小化(&N)"
wait_for 5 not_shown || fail "sway: the menu did nothing while About was open"
sni click "元のサイズに戻す(&R)"
wait_for 5 shown || fail "sway: the menu did not restore while About was open"
keys バージョン情報 Escape
about_gone() { ! sway_window バージョン情報; }
wait_for 10 about_gone || fail "sway: the About dialog did not close"
sni wait-menu "終了(&X)	enabled" 5 || fail "sway: 終了 stays grey after About"

keys "$MAIN_TITLE" alt+s t
wait_for 10 sway_window KorvoWiMaxTool || fail "sway: Alt+S, T asked nothing"
START_MS=$(now_ms)
sni click "終了(&X)"
wait_ended "$END_LIMIT_MS"
note "sway: exit from the menu while a question was open: $ELAPSED_MS ms"
position_kept sway

note "sway: the end with the keyring in each state"
START_ARGS=()
READY=sni_ready
keyring_exits
note "sway: passed"
