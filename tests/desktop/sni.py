#!/usr/bin/python3
"""The program's notification icon as a StatusNotifierItem host sees it, over the session bus.

  sni.py wait PID SECONDS           until the process has an item registered with the watcher
  sni.py tooltip PID                the tooltip's text
  sni.py wait-tooltip PID TEXT SECONDS   until the tooltip holds TEXT
  sni.py icon PID PICTURE_DIR       the picture number whose PNG the icon's pixels are
  sni.py activate PID               a left click
  sni.py menu PID                   the menu as a host shows it: "label<TAB>enabled" lines
  sni.py wait-menu PID LINE SECONDS until the menu has that line
  sni.py click PID LABEL            chooses the menu item with that label

Labels are written as the program writes them ("終了(&X)"); dbusmenu's "_" is read back.
Exit status 1 with a message on stderr when something is not as asked.
"""
import glob
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
BUS = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(dest, path, iface, method, signature=None, args=(), timeout_ms=5000):
    params = GLib.Variant(signature, args) if signature else None
    reply = BUS.call_sync(dest, path, iface, method, params, None, Gio.DBusCallFlags.NONE,
                          timeout_ms, None)
    return reply.unpack() if reply is not None else ()


def prop(dest, path, iface, name):
    return call(dest, path, "org.freedesktop.DBus.Properties", "Get", "(ss)", (iface, name))[0]


def find_item(pid):
    """(service, path) of the item the process registered, or None."""
    try:
        items = prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")
    except GLib.Error:
        return None
    for entry in items:
        service, _, path = entry.partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        try:
            owner_pid = call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", "(s)",
                             (service,))[0]
        except GLib.Error:
            continue
        if owner_pid == pid:
            return service, path
    return None


def item_or_fail(pid):
    found = find_item(pid)
    if found is None:
        sys.exit(f"sni: process {pid} has no registered item")
    return found


def wait_until(seconds, check):
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def tooltip(pid):
    service, path = item_or_fail(pid)
    _icon, _pixmaps, title, text = prop(service, path, ITEM, "ToolTip")
    # Hosts show the title, and the text below it when there is one.
    return title if not text else title + "\n" + text


def menu_layout(pid):
    service, path = item_or_fail(pid)
    menu_path = prop(service, path, ITEM, "Menu")
    # As a host does before it shows the menu: the program brings its texts up to date.
    call(service, menu_path, MENU, "AboutToShow", "(i)", (0,))
    _revision, (_id, _props, children) = call(service, menu_path, MENU, "GetLayout", "(iias)",
                                               (0, -1, []))
    entries = []
    for child_id, props, _grandchildren in children:
        if props.get("type") == "separator" or not props.get("visible", True):
            continue
        label = props.get("label", "").replace("__", "\0").replace("_", "&").replace("\0", "_")
        entries.append((child_id, label, props.get("enabled", True)))
    return service, menu_path, entries


def menu_lines(pid):
    return [f"{label}\t{'enabled' if enabled else 'disabled'}"
            for _id, label, enabled in menu_layout(pid)[2]]


def rgba_of_png(png):
    """width, height and RGBA bytes of a PNG, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def icon_picture(pid, picture_dir):
    """The picture number whose PNG equals the icon's smallest pixmap, or None."""
    service, path = item_or_fail(pid)
    pixmaps = prop(service, path, ITEM, "IconPixmap")
    if not pixmaps:
        return None
    width, height, argb = min(pixmaps, key=lambda p: p[0] * p[1])
    argb = bytes(argb)
    # IconPixmap is ARGB32 in network byte order.
    rgba = bytearray(len(argb))
    rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = argb[1::4], argb[2::4], argb[3::4], argb[0::4]
    for png in sorted(glob.glob(os.path.join(picture_dir, "*.png"))):
        w, h, data = rgba_of_png(png)
        if (w, h) == (width, height) and same_pixels(rgba, data):
            return os.path.splitext(os.path.basename(png))[0]
    return None


def same_pixels(a, b):
    """Equal, but for the colour of pixels nobody sees (alpha 0)."""
    if len(a) != len(b):
        return False
    for i in range(0, len(a), 4):
        if a[i + 3] != b[i + 3]:
            return False
        if a[i + 3] and a[i:i + 3] != b[i:i + 3]:
            return False
    return True


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, pid = argv[1], int(argv[2])
    if command == "wait":
        if not wait_until(float(argv[3]), lambda: find_item(pid)):
            sys.exit(f"sni: no item of process {pid} after {argv[3]} s")
    elif command == "tooltip":
        print(tooltip(pid))
    elif command == "wait-tooltip":
        if not wait_until(float(argv[4]), lambda: argv[3] in tooltip(pid)):
            sys.exit(f"sni: tooltip without {argv[3]!r}: {tooltip(pid)!r}")
    elif command == "icon":
        picture = icon_picture(pid, argv[3])
        if picture is None:
            sys.exit("sni: the icon is none of the program's pictures")
        print(picture)
    elif command == "activate":
        service, path = item_or_fail(pid)
        call(service, path, ITEM, "Activate", "(ii)", (0, 0))
    elif command == "menu":
        print("\n".join(menu_lines(pid)))
    elif command == "wait-menu":
        if not wait_until(float(argv[4]), lambda: argv[3] in menu_lines(pid)):
            sys.exit(f"sni: menu without {argv[3]!r}: {menu_lines(pid)!r}")
    elif command == "click":
        service, menu_path, entries = menu_layout(pid)
        ids = [child_id for child_id, label, enabled in entries if label == argv[3]]
        if not ids:
            sys.exit(f"sni: no menu item {argv[3]!r}: {entries!r}")
        call(service, menu_path, MENU, "Event", "(isvu)",
             (ids[0], "clicked", GLib.Variant("i", 0), int(time.time())))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
