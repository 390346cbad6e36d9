#!/usr/bin/env bash
# The program on real X11 panels under Xvfb with xfwm4: the Xfce panel's notification area
# (its StatusNotifierItem host, and XEmbed for a program that finds no such host) and the
# LXQt panel's. In each: the battery icon and the Japanese tooltip, the left click and the
# menu, the menu while the About dialog (終了 greyed) and a message box are open, and the end
# with the keyring in each state.
#   x11_panels.sh PROGRAM SIMULATOR PICTURE_DIR SOURCE_DIR
# Exits 77 (skipped) when a program it needs is not installed.
set -uo pipefail

PROGRAM=$1 SIM=$2 PICTURES=$3 SOURCE_DIR=$4
# shellcheck source=tests/desktop/desktop_lib.sh
. "$SOURCE_DIR/tests/desktop/desktop_lib.sh"

if [ "${5:-}" != --in-session ]; then
  TEST_NAME=x11_panels
  needs Xvfb xfwm4 xfce4-panel lxqt-panel dbus-run-session dbus-daemon dbus-send xdotool \
    xwininfo xprop gnome-keyring-daemon convert identify /usr/bin/python3
  /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    { echo "x11_panels: python3-gi is not installed; skipped"; exit 77; }
  desktop_begin x11_panels
  bus_config "$WORK/bus.conf" org.xfce.Xfconf
  dbus-run-session --config-file="$WORK/bus.conf" -- \
    bash "$0" "$PROGRAM" "$SIM" "$PICTURES" "$SOURCE_DIR" --in-session "$WORK"
  exit $?
fi

TEST_NAME=x11_panels
WORK=$6
PIDS=()
trap session_cleanup EXIT
session_dirs "$WORK/session"

start_xvfb 1280x800x24 "$WORK/xvfb.log" || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
xfwm4 --compositor=off >"$WORK/xfwm4.log" 2>&1 &
PIDS+=($!)
start_router

x11_window() {  # x11_window TITLE [MIN_WIDTH]: a viewable window with exactly that title
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    if [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')" -ge "${2:-100}" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
shown() { x11_window "$MAIN_TITLE" >/dev/null; }
not_shown() { ! shown; }
# Minimised by the window manager (iconic), not hidden: X11 desktops minimise.
iconic() {
  local id
  id=$(xdotool search --pid "$PROGRAM_PID" --name "^$MAIN_TITLE\$" 2>/dev/null | head -1)
  [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'Iconic'
}
keys() {  # keys WINDOW_TITLE KEY...: typed into that window
  local window
  window=$(x11_window "$1") || fail "no window $1 to type into"
  shift
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  local key
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.15
  done
}
open_about() {
  keys "$MAIN_TITLE" alt+h a
  wait_for 10 x11_window バージョン情報 >/dev/null || fail "the About dialog did not open"
}
close_about() {
  keys バージョン情報 Escape
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^バージョン情報\$' >/dev/null" ||
    fail "the About dialog did not close"
}
open_question() {  # the stay-in-the-notification-area question, through Alt+S
  keys "$MAIN_TITLE" alt+s t
  wait_for 10 x11_window KorvoWiMaxTool >/dev/null || fail "Alt+S, T asked nothing"
}
sni_ready() {
  sni wait 20 || fail "no notification icon"
  sni wait-tooltip "接続状態" 20 || fail "no status in the tooltip"
}

# The checks through a StatusNotifierItem host.
sni_checks() {
  local panel=$1
  new_profile "sni-$panel"
  start_program
  sni_ready
  local tip picture
  tip=$(sni tooltip)
  [ "$tip" = "$(printf '接続状態： インターネット利用可能(WiMAX)\n通信強度： 強い\nバッテリ残量： 80％')" ] ||
    fail "$panel: tooltip $tip"
  picture=$(sni icon "$PICTURES") || fail "$panel: the icon is not one of the program's pictures"
  [ "$picture" = "$BATTERY_ICON" ] || fail "$panel: the icon is picture $picture"
  wait_for 10 shown || fail "$panel: no window"

  sni activate
  wait_for 5 iconic || fail "$panel: a left click did not minimise"
  sleep 0.5  # past the program's look at whether the minimise took effect
  iconic || fail "$panel: the window went to the notification area, not minimised"
  sni wait-menu "元のサイズに戻す(&R)	enabled" 5 || fail "$panel: the menu does not offer to restore"
  sni activate
  wait_for 5 shown || fail "$panel: a left click did not bring the window back"
  sni click "最小化(&N)" || fail "$panel: no minimise item"
  wait_for 5 not_shown || fail "$panel: the menu did not minimise"
  sni click "元のサイズに戻す(&R)" || fail "$panel: no restore item"
  wait_for 5 shown || fail "$panel: the menu did not restore"

  open_about
  sni wait-menu "終了(&X)	disabled" 5 || fail "$panel: 終了 is not grey while About is open"
  sni click "最小化(&N)"
  wait_for 5 not_shown || fail "$panel: the menu did nothing while About was open"
  sni click "元のサイズに戻す(&R)"
  wait_for 5 shown || fail "$panel: the menu did not restore while About was open"
  close_about
  sni wait-menu "終了(&X)	enabled" 5 || fail "$panel: 終了 stays grey after About"

  # Exit while a question waits: the box goes, the program ends at once.
  open_question
  START_MS=$(now_ms)
  sni click "終了(&X)"
  wait_ended "$END_LIMIT_MS"
  note "$panel: exit from the menu while a question was open: $ELAPSED_MS ms"
}

# The checks through XEmbed: the program sees no StatusNotifierItem host on its own bus.
xembed_icon() {  # the embedded icon's window: small, named after the program, viewable
  local id
  for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '^KorvoWiMaxTool$' 2>/dev/null); do
    [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -lt 64 ] && { echo "$id"; return 0; }
  done
  return 1
}
popups() { xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l; }
right_click_menu() {
  local before
  before=$(popups)
  xdotool mousemove --window "$ICON" 8 8 click 3
  wait_for 5 test "$(popups)" -gt "$before" || fail "xembed: a right click opened no menu"
}

xembed_checks() {
  bus_config "$WORK/bus2.conf"
  dbus-daemon --config-file="$WORK/bus2.conf" --fork --print-address=3 --print-pid=4 \
    3>"$WORK/bus2" 4>"$WORK/bus2.pid" || fail "no second session bus"
  PIDS+=("$(cat "$WORK/bus2.pid")")
  new_profile xembed
  start_program DBUS_SESSION_BUS_ADDRESS="$(head -1 "$WORK/bus2")"
  wait_for 20 xembed_icon >/dev/null || fail "xembed: no icon in the panel"
  ICON=$(xembed_icon)
  wait_for 20 test -s "$PROFILE/painted" || fail "xembed: no window"
  # The battery picture, centred in the icon's window, once the first poll is in: at one of
  # the panel sizes the program draws its icons at (the panel's slot chooses), which the
  # build's picture painter draws here to compare with.
  local sizes="$WORK/icon-sizes"
  QT_QPA_PLATFORM=offscreen "$(dirname "$(dirname "$PICTURES")")/korvo_draw_pictures" \
    --scale 1 "$sizes" >/dev/null 2>&1 || fail "xembed: the icon's sizes could not be drawn"
  battery_shown() {
    local png
    for png in "$PICTURES/$BATTERY_ICON.png" "$sizes/icon/$BATTERY_ICON"-*.png; do
      if /usr/bin/python3 "$SOURCE_DIR/tests/desktop/x11_icon.py" "$ICON" "$png"; then
        note "xembed: the battery at $(identify -format %w "$png") pixels"
        return 0
      fi
    done
    return 1
  }
  wait_for 20 battery_shown || fail "xembed: the icon is not the battery"

  xdotool mousemove --window "$ICON" 8 8 click 1
  wait_for 5 iconic || fail "xembed: a left click did not minimise"
  xdotool mousemove --window "$ICON" 8 8 click 1
  wait_for 5 shown || fail "xembed: a left click did not bring the window back"

  open_about
  xdotool mousemove --window "$ICON" 8 8 click 1
  wait_for 5 not_shown || fail "xembed: the icon was dead while About was open"
  xdotool mousemove --window "$ICON" 8 8 click 1
  wait_for 5 shown || fail "xembed: the window did not come back while About was open"
  right_click_menu
  xdotool key x  # 終了 is grey: nothing happens
  sleep 0.3
  program_running || fail "xembed: 終了 worked while About was open"
  xdotool key Escape
  close_about

  open_question
  right_click_menu
  START_MS=$(now_ms)
  xdotool key x
  wait_ended "$END_LIMIT_MS"
  note "xembed: exit from the menu while a question was open: $ELAPSED_MS ms"
}

host_registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

START_ARGS=()
READY=sni_ready

# --- Xfce: one panel, a spacer and the notification area.
xfconf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$xfconf"
cat >"$xfconf/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
XML
xfce4-panel >"$WORK/xfce4-panel.log" 2>&1 &
PANEL_PID=$!
PIDS+=("$PANEL_PID")
wait_for 20 host_registered || fail "the Xfce panel hosts no notification items"
note "xfce4-panel: StatusNotifierItem"
sni_checks xfce
note "xfce4-panel: XEmbed"
xembed_checks
note "xfce4-panel: the end with the keyring in each state"
keyring_exits
keyring_hung_exit
xfce4-panel --quit >/dev/null 2>&1
wait "$PANEL_PID" 2>/dev/null
no_watcher() { ! bus_has org.kde.StatusNotifierWatcher; }
wait_for 10 no_watcher || fail "the Xfce panel's watcher stayed"

# --- LXQt: a spacer, the StatusNotifierItem host and the XEmbed tray.
mkdir -p "$XDG_CONFIG_HOME/lxqt"
cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'CONF'
panels=panel1

[panel1]
plugins=spacer, statusnotifier, tray
position=Top

[spacer]
type=spacer

[statusnotifier]
type=statusnotifier

[tray]
type=tray
CONF
lxqt-panel >"$WORK/lxqt-panel.log" 2>&1 &
PIDS+=($!)
wait_for 20 host_registered || fail "the LXQt panel hosts no notification items"
note "lxqt-panel: StatusNotifierItem"
sni_checks lxqt
note "lxqt-panel: the end with the keyring in each state"
keyring_exits
note "passed"
