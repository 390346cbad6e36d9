#!/usr/bin/python3
"""The main window as a screen reader finds it through AT-SPI, in several router states.

Run by a11y_test.sh inside its private desktop, with the program already started and no
router listening yet. The checks start the router simulator on the program's port as they
go: no router, WiMAX at 70 %, public wireless LAN while charging, the same again (nothing
may be announced), and the router gone. Buttons are pressed through their AT-SPI actions, as
a screen reader user would. Every failed check is printed; the exit status is 1 if any.

With --language en the program runs on a desktop in English: every text is then the English
of the catalogue (translations/korvo_en.ts) under the name the Japanese one has below.
"""

import argparse
import os
import subprocess
import sys
import time

import xml.etree.ElementTree as ElementTree

import pyatspi
from gi.repository import GLib

WINDOW_TITLE = "Korvo WiMAX Tool"
NAME_EVENT = "object:property-change:accessible-name"
DESCRIPTION_EVENT = "object:property-change:accessible-description"
VALUE_EVENT = "object:property-change:accessible-value"
TEXT_INSERT_EVENT = "object:text-changed:insert"
TEXT_DELETE_EVENT = "object:text-changed:delete"
EVENTS = (NAME_EVENT, DESCRIPTION_EVENT, VALUE_EVENT, TEXT_INSERT_EVENT, TEXT_DELETE_EVENT,
          "object:value-changed")

failures = []

# The texts the checks read, by the name of each in the string table, as the window says them
# in Japanese; %s is filled in.
JAPANESE = {
    "kNameSignalUnknown": "電波レベル 不明",
    "kNameSignalLevel": "電波レベル %s",
    "kNameBatteryUnknown": "バッテリ残量 不明",
    "kNameBatteryCharging": "バッテリ残量 充電中",
    "kNameBatteryPercent": "バッテリ残量 %s",
    "kPercent": "%d％",
    "kNameConnectionUnknown": "接続状態 不明",
    "kNameOnWimax": "WiMAX で接続中",
    "kNameCanSwitchToLan": "公衆無線LAN に切り替えられます",
    "kNameOnPublicLan": "公衆無線LAN で接続中",
    "kNameCanSwitchToWimax": "WiMAX に切り替えられます",
    "kNameReload": "再読み込み",
    "kNameSwitch": "接続先の切り替え",
    "kNameShowDetails": "詳細の表示",
    "kNameHideDetails": "詳細を閉じる",
    "kButtonStandby": "休止状態(&T)",
    "kButtonReboot": "再起動(&R)",
    "kButtonCheck": "接続確認(&C)",
    "kReadFailed": "情報の取得に失敗しました。",
    "kNoticeReading": "取得中...",
    "kNoticeMayBeOld": "最新の情報でない可能性があります。",
    "kDetailWanAddress": "WAN側IPアドレス： %s",
    "kDetailWifiWanLink": "WiFi WAN側連動：\u3000%s",
    "kWifiWanLinkOn": "する",
    "kDetailDomainName": "ドメイン名：\u3000%s",
    "kDetailFirmware": "ファームウェアバージョン： %s",
}
texts = dict(JAPANESE)


def english_texts(catalogue):
    """The same texts in English, from the catalogue."""
    english = {}
    for message in ElementTree.parse(catalogue).getroot().iter("message"):
        english[message.findtext("comment")] = message.findtext("translation")
    return {name: english[name] for name in JAPANESE}


def t(name, *values):
    """Text `name` with each %s (or the percentage's %d) filled by the next of `values`."""
    text = texts[name]
    for value in values:
        text = text.replace("%d" if "%s" not in text else "%s", str(value), 1)
    return text


def plain(name):
    """A button's text as it is heard: without its access key marker."""
    return t(name).replace("&", "")


def check(condition, what):
    if not condition:
        failures.append(what)
        print("a11y: FAILED: " + what, file=sys.stderr)
    return condition


def check_equal(actual, expected, what):
    return check(actual == expected, "%s: %r, expected %r" % (what, actual, expected))


def pump(seconds=0.0):
    """Runs the event loop that delivers AT-SPI events, for at least `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_until(condition, what, timeout=20.0):
    """Until `condition` holds; a bound against hangs, not a speed check."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        try:
            if condition():
                return True
        except Exception:  # the tree may change under the reader; look again
            pass
        time.sleep(0.05)
    check(False, "timed out waiting for " + what)
    return False


class EventLog:
    """The change events of the program, as a screen reader that listens receives them."""

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(self._record, *EVENTS)

    def _record(self, event):
        self.events.append((event.type, event.source, event.any_data))

    def clear(self):
        self.events = []

    def kinds(self, source):
        return [e[0] for e in self.of(source)]

    def of(self, source, kinds=None):
        return [e for e in self.events
                if e[1] == source and (kinds is None or e[0] in kinds)]


def children(accessible):
    return [c for c in accessible if c is not None]


def find_window():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.name != "KorvoWiMaxTool":
            continue
        for window in children(app):
            if window.name == WINDOW_TITLE and window.getRoleName() == "dialog":
                return window
    return None


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def value_of(accessible):
    value = accessible.queryValue()
    return (value.minimumValue, value.currentValue, value.maximumValue)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def key_binding(accessible, action_name="Press"):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            return action.getKeyBinding(i)
    return None


class Router:
    """The simulator on the program's port, started and stopped by the checks."""

    def __init__(self, args):
        self.args = args
        self.process = None

    def start(self, *state):
        self.stop()
        port_file = os.path.join(self.args.work, "router-port")
        if os.path.exists(port_file):
            os.unlink(port_file)
        log = open(os.path.join(self.args.work, "sim.log"), "a")
        self.process = subprocess.Popen(
            [self.args.simulator, "--listen", "127.0.0.1:%d" % self.args.port,
             "--port-file", port_file, "--admin-password", self.args.admin_password] +
            list(state), stdout=log, stderr=log)
        wait_until(lambda: os.path.exists(port_file) and os.path.getsize(port_file) > 0,
                   "the simulator to listen", timeout=10)

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
            self.process = None


class Window:
    """The main window's accessibles, found once and followed through every state."""

    def __init__(self, window):
        self.window = window
        items = list(descendants(window))

        def one(role, starts):
            found = [a for a in items if a.getRoleName() == role and a.name.startswith(starts)]
            check_equal(len(found), 1, "%s accessibles named %r..." % (role, starts))
            return found[0] if found else None

        # No router yet: no reading, the empty strip, the detail area closed.
        self.antenna = one("label", t("kNameSignalUnknown"))
        self.battery = one("label", t("kNameBatteryUnknown"))
        self.connection = one("label", t("kNameConnectionUnknown"))
        bars = [a for a in items if a.getRoleName() == "status bar"]
        check_equal(len(bars), 1, "status bars")
        self.notice = bars[0] if bars else None
        self.reload = one("push button", t("kNameReload"))
        self.switch = one("push button", t("kNameSwitch"))
        self.detail = one("push button", t("kNameShowDetails"))
        self.standby = one("push button", plain("kButtonStandby"))
        self.reboot = one("push button", plain("kButtonReboot"))
        self.check = one("push button", plain("kButtonCheck"))
        self.lines = [a for a in items if a.getRoleName() == "label" and a not in (
            self.antenna, self.battery, self.connection)]
        check_equal(len(self.lines), 4, "labels of the detail lines")

    def indicators(self):
        return [self.antenna, self.battery, self.connection]


def wait_notice(w, text, what):
    return wait_until(lambda: w.notice.name == text and text_of(w.notice) == text,
                      "the notice %r (%s)" % (text, what))


def check_no_router(w):
    check_equal(w.antenna.name, t("kNameSignalUnknown"), "antenna without a status")
    check_equal(value_of(w.antenna), (0.0, 0.0, 5.0), "antenna value without a status")
    check_equal(w.battery.name, t("kNameBatteryUnknown"), "battery without a status")
    check_equal(w.connection.name, t("kNameConnectionUnknown"),
                "connection strip without a status")
    check_equal(w.connection.description, "", "connection strip description")
    for line in w.lines:
        check(not showing(line), "detail line %r hidden with the detail area" % line.name)


def button_keys():
    """The key binding of each button, by its name: the same letters in every language."""
    return {t("kNameReload"): "Alt+G", t("kNameSwitch"): "Alt+W", t("kNameHideDetails"): "Alt+D",
            plain("kButtonStandby"): "Alt+T", plain("kButtonReboot"): "Alt+R",
            plain("kButtonCheck"): "Alt+C"}


def check_buttons(w):
    for button, name, shown in ((w.reload, t("kNameReload"), True),
                                (w.switch, t("kNameSwitch"), False),
                                (w.detail, t("kNameShowDetails"), True),
                                (w.standby, plain("kButtonStandby"), False),
                                (w.reboot, plain("kButtonReboot"), False),
                                (w.check, plain("kButtonCheck"), False)):
        check_equal(button.name, name, "button name")
        check_equal(showing(button), shown, "%s showing" % name)


def check_key_bindings(w):
    """Enabled buttons offer their press action with the mnemonic as its key binding."""
    for button in (w.reload, w.switch, w.detail, w.standby, w.reboot, w.check):
        check_equal(key_binding(button), button_keys().get(button.name),
                    "key binding of %s" % button.name)


def check_announced(log, w, changed, what):
    """Every accessible in `changed` announced its change with the events that belong to it."""
    for accessible, kinds in changed:
        for kind in kinds:
            check(log.of(accessible, {kind}),
                  "%s: %s of %r announced" % (what, kind, accessible.name))


def run(router):
    if not wait_until(lambda: find_window() is not None, "the main window in the tree"):
        return
    w = Window(find_window())
    if failures:
        return
    log = EventLog()

    # No router: the first poll failed.
    wait_notice(w, t("kReadFailed"), "no router")
    check_equal(w.notice.getRoleName(), "status bar", "notice role")
    check_no_router(w)
    check_buttons(w)

    # WiMAX, radio level 5 (four bars), 70 %.
    router.start("--battery", "70", "--radio", "5", "--connection", "wimax")
    log.clear()
    press(w.reload)
    wait_until(lambda: w.battery.name == t("kNameBatteryPercent", t("kPercent", 70)),
               "the battery at 70 %")
    wait_notice(w, "", "WiMAX")
    check_equal(w.antenna.name, t("kNameSignalLevel", 4), "antenna on WiMAX")
    check_equal(value_of(w.antenna), (0.0, 4.0, 5.0), "antenna value on WiMAX")
    check_equal(value_of(w.battery), (0.0, 70.0, 100.0), "battery value at 70 %")
    check_equal(w.connection.name, t("kNameOnWimax"), "connection on WiMAX")
    check_equal(w.connection.description, t("kNameCanSwitchToLan"),
                "connection description on WiMAX")
    check(showing(w.switch), "the switch button shown on WiMAX")
    check_announced(log, w, ((w.antenna, (NAME_EVENT, VALUE_EVENT)),
                             (w.battery, (NAME_EVENT, VALUE_EVENT)),
                             (w.connection, (NAME_EVENT, DESCRIPTION_EVENT)),
                             (w.notice, (NAME_EVENT, TEXT_INSERT_EVENT, TEXT_DELETE_EVENT))),
                    "first status")
    check(any(e[2] == t("kNoticeReading") for e in log.of(w.notice, {TEXT_INSERT_EVENT})),
          "the fetching notice announced as text")

    # The detail area: the button's name follows it, the four lines appear as labels.
    log.clear()
    press(w.detail)
    wait_until(lambda: w.detail.name == t("kNameHideDetails"), "the detail button renamed")
    check(log.of(w.detail, {NAME_EVENT}), "the detail button's new name announced")
    wait_until(lambda: all(showing(line) for line in w.lines), "the detail lines shown")
    check_equal([line.name for line in w.lines],
                [t("kDetailWanAddress", "10.64.12.7/255.255.255.0"),
                 t("kDetailWifiWanLink", t("kWifiWanLinkOn")),
                 t("kDetailDomainName", "wimax.example.ne.jp"), t("kDetailFirmware", "2.3.1")],
                "detail lines")
    for button in (w.standby, w.reboot, w.check):
        check(showing(button), "%s shown with the detail area" % button.name)
    check_key_bindings(w)

    # Public wireless LAN while charging: radio level 2 is raised to 3 (two bars).
    router.start("--charging", "--battery", "40", "--radio", "2", "--connection", "public")
    log.clear()
    press(w.reload)
    wait_until(lambda: w.battery.name == t("kNameBatteryCharging"), "the battery charging")
    wait_notice(w, "", "public wireless LAN")
    check_equal(w.antenna.name, t("kNameSignalLevel", 2), "antenna on public wireless LAN")
    check_equal(value_of(w.battery), (0.0, 40.0, 100.0), "battery value: the gauge's fill")
    check_equal(w.connection.name, t("kNameOnPublicLan"), "connection on public wireless LAN")
    check_equal(w.connection.description, t("kNameCanSwitchToWimax"),
                "connection description on public wireless LAN")
    check_announced(log, w, ((w.antenna, (NAME_EVENT, VALUE_EVENT)),
                             (w.battery, (NAME_EVENT, VALUE_EVENT)),
                             (w.connection, (NAME_EVENT, DESCRIPTION_EVENT))),
                    "second status")

    # The same values again: the notice says it is fetching, nothing else is announced, also
    # not at the one-second ticks after the poll.
    quiet = [w.antenna, w.battery, w.connection, w.detail] + w.lines
    log.clear()
    press(w.reload)
    wait_until(lambda: any(e[2] == t("kNoticeReading")
                           for e in log.of(w.notice, {TEXT_DELETE_EVENT})),
               "the poll with the same values to end")
    pump(1.5)
    for accessible in quiet:
        check_equal(log.kinds(accessible), [], "events of %r with nothing changed" % accessible.name)

    # The router gone: the notice says so, the values shown stay and are not announced again.
    router.stop()
    log.clear()
    press(w.reload)
    wait_notice(w, t("kNoticeMayBeOld"), "the router gone")
    check(log.of(w.notice, {NAME_EVENT}), "the failure notice announced")
    check_equal(w.battery.name, t("kNameBatteryCharging"), "battery kept after a failed poll")
    pump(1.5)
    for accessible in quiet:
        check_equal(log.kinds(accessible), [], "events of %r after a failed poll" % accessible.name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--admin-password", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--program-pid", type=int, required=True)
    parser.add_argument("--language", choices=("ja", "en"), default="ja")
    parser.add_argument("--catalogue", help="translations/korvo_en.ts, for --language en")
    args = parser.parse_args()
    if args.language == "en":
        texts.update(english_texts(args.catalogue))
    router = Router(args)
    try:
        run(router)
    finally:
        router.stop()
    try:
        os.kill(args.program_pid, 0)
    except OSError:
        check(False, "the program is still running")
    if failures:
        print("a11y: %d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("a11y: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
