#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ and the
dictionaries fuzz/page.dict, fuzz/profile.dict, fuzz/instance.dict and fuzz/options.dict.

The seeds come from the router pages in tests/fixtures (whole pages and single lines of
them) and from small hand-made inputs for the cases the pages do not show. Files named
regress-* are kept: they hold inputs that once broke a target. Run again after the
fixtures change.
"""
import base64
import pathlib
import shutil
import zlib

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "fixtures"
CORPUS = HERE / "corpus"
PAGES = ["status_full", "info_btn", "root", "setup_password"]


def euc(text):
    # Python's table puts the wave dash where the router's (code page 932 style) has the
    # full-width tilde; both are the bytes 0xA1 0xC1.
    return text.replace("\uff5e", "\u301c").encode("euc_jp")


def page(name):
    return (FIXTURES / f"{name}.html").read_bytes()


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def clear(target):
    folder = CORPUS / target
    if folder.exists():
        for f in folder.iterdir():
            if not f.name.startswith("regress-"):
                f.unlink()


def scramble(password):
    out = bytearray()
    for i, b in enumerate(password.encode("ascii")):
        out.append(((b << 1) | (b >> 7)) & 0xFF if i % 2 == 0 else ((b >> 1) | (b << 7)) & 0xFF)
    return base64.b64encode(bytes(out))


OK = b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=EUC-JP\r\n\r\n"

STATUS_ROWS = [
    ("装置情報", "電池残量", "■■■■□（80％）"),
    ("電池残量", "電池残量", "■■□□□(充電中)"),
    ("電池残量", "電池残量", "■■■■■"),
    ("接続状態", "接続状態", "インターネット利用可能(公衆無線LAN)"),
    ("接続状態", "電波状態", "レベル：3"),
    ("接続状態", "電波状態", "レベル"),
    ("WAN側状態(IPv4)", "IPアドレス／ネットマスク", "  192.168.0.10/255.255.255.0  \n"),
    ("装置情報", "ファームウェア更新通知", "新ファームウェアへ更新可能です"),
    ("無線情報", "WiFi WAN側連動", "disable"),
]


def status_page(rows, permit='value="enable"'):
    lines = ["<html><head><title>情報</title></head><body>",
             f'<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" {permit}>']
    for heading, label, value in rows:
        lines.append(f"<h2>{heading}</h2>")
        lines.append(f'<tr><td class="small_item_td">{label}</td>'
                     f'<td class="small_item_td2">{value}</td></tr>')
    lines.append("</body></html>")
    return euc("\n".join(lines) + "\n")


SNIPPETS = [
    '<td class="small_item_td2">3</td>',
    "<td class=small_item_td2>3</td>",
    "<br>text after\nmore text\n<p>",
    '<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="abc"/>',
    "<!-- a comment\n<h2>hidden</h2>\nstill hidden\n-->after",
    "<!-x>",
    '<td class="small_item_td2\n">',
    "<td\nclass=x>",
    "<?xml version=\"1.0\"?><!DOCTYPE html>",
    '<option selected value="1">',
    "<a " + " ".join(f"a{i}={i}" for i in range(20)) + ">",
    '<form name="info_remote_main_priority">\n'
    '<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="1234">',
    '<input type="hidden" name="SESSION_ID" id="SESSION_ID" value="1">',
    '<form>\n<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="x">',
    '<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="disable">\n'
    '<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">',
    "<title>[管理者パスワードの初期設定]</title>",
    "<" + "x" * 200 + ">",
]


def page_seeds():
    clear("fuzz_page")
    # First byte: form filter (value % 5), bit 3 no status record, bit 4 the page twice.
    for i, name in enumerate(PAGES):
        write("fuzz_page", f"{name}-any", b"\x00" + page(name))
        write("fuzz_page", f"{name}-twice", bytes([0x10 | (i + 1)]) + page(name))
    for kind in range(1, 5):
        write("fuzz_page", f"info_btn-filter{kind}", bytes([kind | 0x08]) + page("info_btn"))
    write("fuzz_page", "status-rows", b"\x00" + status_page(STATUS_ROWS))
    write("fuzz_page", "status-permit-other",
          b"\x00" + status_page(STATUS_ROWS[3:5], 'value="disable"'))
    write("fuzz_page", "status-no-permit", b"\x00" + status_page(STATUS_ROWS[:1], ""))
    for i, s in enumerate(SNIPPETS):
        write("fuzz_page", f"snippet{i:02}", bytes([i % 5]) + euc(s) + b"\n")
    write("fuzz_page", "long-line", b"\x00<p>" + euc("電") * 3000 + b"\n")
    write("fuzz_page", "long-text", b"\x00<p>\n" + (b"a" * 4000 + b"\n") * 3 + b"<p>\n")


def decode_seeds():
    clear("fuzz_decode_eucjp")
    seen = set()
    for name in PAGES:
        taken = 0
        for i, line in enumerate(page(name).splitlines(keepends=True)):
            if any(b >= 0x80 for b in line) and line not in seen and taken < 12:
                seen.add(line)
                taken += 1
                write("fuzz_decode_eucjp", f"{name}-line{i:02}", line)
    hand = {
        "battery": euc("電池残量"),
        "tilde": b"\xa1\xc1",
        "circled-one": b"\xad\xa1",
        "jisx0212": b"\x8f\xa2\xaf",
        "ibm-kanji": b"\xf9\xa1\xfc\xfe",
        "lone-lead": b"abc\xb0",
        "half-width-kana": b"\x8e\xb1",
        "ff": b"\xff\xa1",
        "empty-cell": b"\xa2\xaf",
        "absent-row": b"\xa9\xa1",
        "nul-inside": b"\xc5\xc5\x00\xc3\xd3",
        "overflow": b"\xc5\xc5" * 2000,
        "just-fits": b"\xc5\xc5" * 1365,
    }
    for name, data in hand.items():
        write("fuzz_decode_eucjp", name, data)


def http_seeds():
    clear("fuzz_http_answer")
    for name in PAGES:
        write("fuzz_http_answer", name, OK + page(name))
    write("fuzz_http_answer", "status-rows", OK + status_page(STATUS_ROWS))
    write("fuzz_http_answer", "refused", b"HTTP/1.0 401 Unauthorized\r\n\r\n")
    write("fuzz_http_answer", "no-http", b"<html><body>hello</body></html>\r\n")
    write("fuzz_http_answer", "bad-status", b"HTTP/1.1 500 Internal\r\n\r\n")
    write("fuzz_http_answer", "no-blank", b"HTTP/1.1\r\n")
    write("fuzz_http_answer", "huge-status", b"HTTP/1.1 99999999999200\r\n")
    write("fuzz_http_answer", "upper-body", OK + b"<HTML><BODY>\n</BODY>\n<p>after</p>\n")
    write("fuzz_http_answer", "no-end", OK + b"<html>\n<p>no end marker")
    write("fuzz_http_answer", "long-line", OK + b"<p>" + b"y" * 9000 + b"</body>\n")
    write("fuzz_http_answer", "lf-only", b"HTTP/1.0 200 OK\n\n<body>\n</body>\n")
    write("fuzz_http_answer", "undecodable", OK + b"<p>\x8e\xb1</p>\n</body>\n")
    write("fuzz_http_answer", "setup-page", OK + page("setup_password"))


def profile_seeds():
    clear("fuzz_profile")
    files = {
        "typical": "[application_info]\napp_version=2.1.2\nreload_cycle=20000\n"
                   "window_pos_x=-100\nwindow_pos_y=200\napp_startup=1\napp_keep_task=0\n\n"
                   "[router_info]\nconnect_domain=192.168.0.1:8080\nconnect_rt_pw=enc1:AAAA\n",
        "crlf-bom": "\ufeff[Application_Info]\r\nReload_Cycle = 5000 \r\n; comment\r\n",
        "duplicates": "[router_info]\nconnect_domain=a\nconnect_domain=b\n"
                      "[ROUTER_INFO]\nconnect_domain=c\n",
        "garbage": "=novalue\n[unclosed\n]\nkey\n[]\n= \n[x]]\nk==v\n  [ spaced ]  \n a = b = c \n",
        "empty-values": "[application_info]\nreload_cycle=\nwindow_pos_x=   \n",
        "other-sections": "[other]\nx=1\n\n\n[application_info]\n\nreload_cycle=1\n\n[tail]\n",
        "no-final-newline": "[router_info]\nconnect_user=someone",
    }
    for name, text in files.items():
        write("fuzz_profile", name, text.encode("utf-8"))
    write("fuzz_profile", "binary", b"[router_info]\nconnect_pass=a\x00b\nx=\xff\xfe\xc3\x28\n\r\r\n")
    write("fuzz_profile", "cr-only", b"[application_info]\rreload_cycle=1\r")
    # As the Windows version writes them: in the ANSI code page, or UTF-16 after its mark.
    windows = ("; ルータの設定\r\n[router_info]\r\nconnect_user=ユーザ\r\n"
               "connect_domain=\"127.0.0.1:8080\"\r\nconnect_pass='quoted'\r\n")
    write("fuzz_profile", "cp932", windows.encode("cp932"))
    write("fuzz_profile", "cp932-broken",
          b"[router_info]\nconnect_user=\x81\nconnect_domain=\x85\x40\x81=\x83\n")
    write("fuzz_profile", "utf16le", b"\xff\xfe" + windows.encode("utf-16-le"))
    write("fuzz_profile", "utf16be", b"\xfe\xff" + windows.encode("utf-16-be"))
    write("fuzz_profile", "utf16-odd",
          b"\xff\xfe" + "[router_info]\nconnect_user=a".encode("utf-16-le") + b"\x00\xd8x")


def password_seeds():
    clear("fuzz_password_forms")
    # First byte: bit 0 picks the key name.
    for i, pw in enumerate(["secret", "P@ssw0rd-with-64-chars-" + "x" * 41, "", "a"]):
        write("fuzz_password_forms", f"legacy{i}", bytes([i & 1]) + scramble(pw))
    texts = {
        "enc1-junk": b"enc1:AAAA",
        "enc1-empty": b"enc1:",
        "enc1-badchars": b"enc1:****====",
        "base64-padding": b"YQ==",
        "base64-midpad": b"YQ==YQ==",
        "base64-nonascii": b"/////w==",
        "base64-nul": b"AAAA",
        "not-base64": b"abc",
        "utf8-password": "パスワード".encode("utf-8"),
        "long-password": b"z" * 300,
        "binary": b"\x00\xff\r\n\t ",
    }
    for i, (name, data) in enumerate(texts.items()):
        write("fuzz_password_forms", name, bytes([i & 1]) + data)


PAGE_WORDS = [
    "<td", "<td class=", "</td>", "<tr>", "<h2>", "</h2>", "<title>", "</title>", "<form",
    "<form name=", "<input", "<input type=\"hidden\" ", "id=", "name=", "value=", "type=",
    "hidden", "/>", "<br>", "<!--", "-->", "<!", "<?", "?>", "</", "</body>", "</BODY>",
    "<body>", "\r\n", "\"", "'", "small_item_td", "small_item_td2", "SESSION_ID",
    "PERMIT_MODEL", "enable", "disable", "info_remote_main_reboot", "info_btn_reboot",
    "info_remote_main_standby", "info_btn_standby", "info_remote_main_priority",
    "info_btn_priority", "HTTP/1.1 200", "HTTP/1.0 200 OK\r\n", "HTTP/1.1 401",
    "HTTP", "\x8f", "\x8e",
]
PAGE_LABELS = [
    "装置情報", "ファームウェアバージョン", "ファームウェア更新通知", "電池残量", "接続状態",
    "電波状態", "WAN側状態", "IPアドレス／ネットマスク", "ドメイン名", "無線情報",
    "WiFi WAN側連動", "インターネット未接続", "インターネット利用可能(公衆無線LAN)",
    "インターネット利用可能(WiMAX)", "レベル：", "■", "□", "（", "％）", "充電中",
    "新ファームウェアへ更新可能", "[管理者パスワードの初期設定]", "～",
]
PROFILE_WORDS = [
    "[application_info]", "[router_info]", "app_version=", "reload_cycle=", "window_pos_x=",
    "window_pos_y=", "app_startup=", "app_keep_task=", "connect_domain=", "connect_user=",
    "connect_pass=", "connect_rt_pw=", "router_host=", "maker_host=", "enc1:", ";", "=", "[",
    "]", "\r\n", "\xef\xbb\xbf", "-2147483649", "99999999999",
    # Files the Windows version writes: UTF-16 marks and line breaks, quotes, code page 932
    # lead bytes (one that takes "\\" as its trail byte, one of the IBM extensions).
    "\xff\xfe", "\xfe\xff", "\x0a\x00", "\x0d\x00\x0a\x00", "=\x00", "[\x00", "\"", "'",
    r"\x83\x5c", "\x81", r"\xfa\x5c", "\x00\xd8",
]


INSTANCE_WORDS = [
    "show\n", "startup-id=", "activation-token=", "\n\n", "_TIME", "\xe3\x81\x82", "\x00",
    "\x7f", "\xc0\x80", "\xed\xa0\x80",
]


def instance_seeds():
    clear("fuzz_instance_message")
    gio = "gnome-shell-1234-host-jp.pellmont.KorvoWiMaxTool.desktop-3_TIME56789012"
    seeds = {
        "show": b"show\n\n",
        "startup-id": f"show\nstartup-id={gio}\n\n".encode(),
        "activation-token": b"show\nactivation-token=6c5f3b9e-1d2a-4f60-9b7e-2a1c0d3e4f5a\n\n",
        "both": f"show\nstartup-id={gio}\nactivation-token=tok\n\n".encode(),
        "both-reversed": b"show\nactivation-token=tok\nstartup-id=id_TIME1\n\n",
        "quoted-id": b'show\nstartup-id=with space "quote" back\\slash\n\n',
        "utf8-id": "show\nstartup-id=ホスト-1_TIME2\n\n".encode(),
        "longest-value": b"show\nstartup-id=" + b"x" * 1024 + b"\n\n",
        "too-long-value": b"show\nstartup-id=" + b"x" * 1025 + b"\n\n",
        "too-long-request": b"show\n" + b"x" * 5000,
        "duplicate": b"show\nstartup-id=a\nstartup-id=b\n\n",
        "empty-value": b"show\nstartup-id=\n\n",
        "unknown-key": b"show\nscreen=0\n\n",
        "no-end": b"show\nstartup-id=a\n",
        "after-end": b"show\n\nshow\n\n",
        "old-request": b"show\n",
        "control": b"show\nstartup-id=a\tb\n\n",
        "nul": b"show\nactivation-token=a\x00b\n\n",
        "bad-utf8": b"show\nstartup-id=\xc0\x80\n\n",
        "surrogate": b"show\nstartup-id=\xed\xa0\x80\n\n",
        "crlf": b"show\r\n\r\n",
        "other-verb": b"quit\n\n",
        "empty": b"",
    }
    for name, data in seeds.items():
        write("fuzz_instance_message", name, data)


def history_line(kind, time, percent, charging, bars, radio, connection):
    body = f"{kind} {time} {percent} {charging} {bars} {radio} {connection}"
    return f"{body} {zlib.crc32(body.encode()):08x}\n".encode()


def history_seeds():
    clear("fuzz_history")
    now = 1_900_000_000
    day = [history_line("S", now - 3600 + 60 * i, 80 - i // 3, 0, 4, 3, 2) for i in range(20)]
    write("fuzz_history", "day", b"".join(day))
    write("fuzz_history", "gap", b"".join(day[:5]) + history_line("G", now - 2000, 0, 0, 0, 0, 0)
          + b"".join(day[5:]))
    write("fuzz_history", "charging", history_line("S", now, -1, 1, 5, 4, 2))
    write("fuzz_history", "cut-short", b"".join(day[:3]) + day[3][:17])
    write("fuzz_history", "damaged", day[0] + day[1].replace(b"S", b"X", 1) + b"garbage\n"
          + day[2][:-10] + b"00000000\n")
    write("fuzz_history", "old-and-new", history_line("S", now - 8 * 86400, 50, 0, 3, 2, 2) + day[0])
    write("fuzz_history", "unordered", day[5] + day[1] + day[5] + day[0])
    write("fuzz_history", "empty", b"")


# Texts a router, a settings file or a terminal may meet: controls, escapes, direction
# changes, characters cut short or overlong, markup and JSON's own characters.
AWKWARD_TEXTS = {
    "plain": "2.3.1".encode(),
    "japanese": "インターネット利用可能(WiMAX)".encode(),
    "escape": b"\x1b[31mRED\x1b[0m\x1b]0;title\x07",
    "controls": b"a\tb\nc\rd\x00e\x7f",
    "c1": b"csi\xc2\x9b31m\xc2\x85",
    "bidi": "abc\u202egpj.exe\u2066x\u2069\u200e\u061c".encode(),
    "cut": b"cut\xe3\x82",
    "overlong": b"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff",
    "json": b'"quote" \\back\\ /slash/ \x08\x0c',
    "markup": b"AT&T <b>x</b> &amp; > 3",
    "emoji": "\U0001f4f6 \ufffd \ufeff \u2028".encode(),
    "noncharacter": "\ufdd0\uffff\U0010ffff".encode(),
    "long": "電".encode() * 60,
    "empty": b"",
}


def router_text_seeds():
    # The whole input is one text; at NUL bytes the five status texts, a host and an
    # address, and the last byte the status's numbers.
    clear("fuzz_router_text")
    for name, text in AWKWARD_TEXTS.items():
        write("fuzz_router_text", name, text)
    fields = [b"2.3.1", "インターネット利用可能(公衆無線LAN)".encode(), b"192.168.0.10",
              b"example.ne.jp", b"enable", b"korvo.setup", b"10.1.2.3"]
    write("fuzz_router_text", "status", b"\x00".join(fields) + b"\x05")
    write("fuzz_router_text", "status-hostile",
          b"\x00".join(AWKWARD_TEXTS[k] for k in
                       ["escape", "bidi", "controls", "cut", "json", "markup", "overlong"]) + b"\xff")


def mqtt_seeds():
    # At NUL bytes: router name, connect_domain, router_host, topic prefix, discovery prefix,
    # a topic, the router's connection text.
    clear("fuzz_mqtt_messages")
    seeds = {
        "typical": [b"KorvoWiMaxTool", b"", b"korvo.setup", b"korvo", b"homeassistant",
                    b"korvo/KorvoWiMaxTool/command/reboot", "WiMAX".encode()],
        "two-levels": ["居間のルーター".encode(), b"192.168.0.1:8080", b"korvo.setup",
                       b"home/korvo", b"ha/discovery", b"home/korvo/___________/command/switch",
                       b""],
        "hostile-name": [b'a"b\\c\x1b[0m\xff', b"h\x01st", b"\xc3", b"k", b"d",
                         b"k/a_b_c____/command/standby", AWKWARD_TEXTS["bidi"]],
        "bad-prefixes": [b"r", b"", b"", b"a\x1bb", "家/\ufffe".encode(), b"#", b"\xff"],
        "wildcards": [b"r", b"", b"", b"a/+/b", b"$SYS", b"+", b"x"],
    }
    for name, pieces in seeds.items():
        write("fuzz_mqtt_messages", name, b"\x00".join(pieces))


def metric_label_seeds():
    # At NUL bytes: router name, firmware version, WAN address, domain name.
    clear("fuzz_metric_labels")
    write("fuzz_metric_labels", "typical",
          b"\x00".join([b"KorvoWiMaxTool", b"2.3.1", b"192.168.0.10", b"example.ne.jp"]))
    write("fuzz_metric_labels", "escapes",
          b"\x00".join([b'a"b\\c\nd', b"\\n", b'"', b"\n\n"]))
    write("fuzz_metric_labels", "too-long",
          b"\x00".join(["電".encode() * 50, b"x" * 200, b"y" * 127 + "電".encode(), b""]))
    for name, text in AWKWARD_TEXTS.items():
        write("fuzz_metric_labels", name, text)


def host_text_seeds():
    clear("fuzz_host_text")
    hosts = {
        "name": "korvo.setup", "name-port": "korvo.setup:8080", "literal": "192.168.0.1",
        "literal-port": "127.0.0.1:80", "zeros": "010.001.000.001", "part-256": "1.2.3.256",
        "three-parts": "1.2.3", "five-parts": "1.2.3.4.5", "long-run": "99999999999",
        "long-runs": "1.2.3.99999999999", "four-digits": "1234.1.1.1", "hex": "0x7f.0.0.1",
        "port-0": "host:0", "port-65536": "host:65536", "port-zeros": "host:00080",
        "empty-port": "host:", "v6": "[::1]:80", "colons": "a:b:c", "shared": "100.64.0.1",
        "link-local": "169.254.1.1", "private-172": "172.31.255.255", "public": "172.32.0.1",
        "empty": "",
    }
    for name, text in hosts.items():
        write("fuzz_host_text", name, text.encode())


def serve_option_seeds():
    clear("fuzz_serve_options")
    texts = {
        "port": "9871", "port-0": "0", "loopback": "127.0.0.1:9871", "any": "0.0.0.0:9871",
        "localhost": "localhost:9871", "v6": "[::1]:9871", "v6-any": "[::]:1",
        "v6-unbracketed": "::1:9871", "name": "host.example:1", "bad-port": "1.2.3.4:65536",
        "broker": "broker.lan", "broker-port": "broker.lan:8883", "broker-v6": "[fe80::1]",
        "broker-empty": ":1883", "prefix": "home/korvo", "prefix-dollar": "$SYS",
        "prefix-levels": "a//b", "prefix-control": "a\x1bb", "prefix-utf8": "家/ルーター",
        "prefix-noncharacter": "a\ufdd0", "brackets": "[x]y:1", "empty": "",
    }
    for name, text in texts.items():
        write("fuzz_serve_options", name, text.encode("utf-8", "surrogatepass"))
    write("fuzz_serve_options", "prefix-bad-utf8", b"a\xc3/b")


def command_line_seeds():
    # The arguments, separated by NUL bytes.
    clear("fuzz_command_line")
    lines = {
        "status": ["status"],
        "watch": ["--settings", "a.ini", "status", "--watch", "--format=waybar"],
        "json": ["--json", "check"],
        "reboot": ["-y", "reboot", "--settings=b.ini"],
        "serve": ["--settings", "a.ini", "--settings=b.ini", "serve", "--metrics", "9871"],
        "serve-mqtt": ["serve", "--mqtt", "broker.lan", "--mqtt-user", "u",
                       "--mqtt-password-file", "pw", "--topic-prefix=home/korvo",
                       "--discovery-prefix", "ha", "--allow-commands"],
        "serve-tls": ["serve", "--mqtt", "b", "--mqtt-cafile", "ca.pem", "--mqtt-cert", "c.pem",
                      "--mqtt-key", "k.pem", "--mqtt-tls"],
        "value-is-option": ["--settings", "--metrics=x", "status"],
        "help-late": ["status", "--bogus", "--help"],
        "two-commands": ["status", "check"],
        "empty-value": ["serve", "--metrics="],
        "serve-json": ["serve", "--json"],
        "format-disagrees": ["status", "--json", "--format", "text"],
        "bytes": ["--settings", "\x1b[31m\xff.ini", "status"],
        "version": ["--version"],
        "accept": ["--accept-new-router"],
        "accept-command": ["--accept-new-router", "reboot", "--yes"],
    }
    for name, args in lines.items():
        data = b"\x00".join(a.encode("latin-1") if "\xff" in a else a.encode() for a in args)
        write("fuzz_command_line", name, data)


OPTION_WORDS = [
    "status", "check", "reboot", "standby", "switch", "serve", "--help", "-h", "--version",
    "--json", "--yes", "-y", "--watch", "--settings", "--settings=", "--format", "--format=",
    "json", "waybar", "text", "--metrics", "--metrics=", "--mqtt", "--mqtt=", "--mqtt-user",
    "--mqtt-password-file", "--mqtt-cafile", "--mqtt-capath", "--mqtt-cert", "--mqtt-key",
    "--mqtt-tls", "--topic-prefix", "--topic-prefix=", "--discovery-prefix", "--allow-commands",
    "--accept-new-router",
    "127.0.0.1:", "localhost:", "[::1]:", "0.0.0.0", ":9871", "\x00",
]


def dict_entry(data):
    text = "".join(chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else f"\\x{b:02x}"
                   for b in data)
    return f'"{text}"\n'


def write_dicts():
    def raw(word):
        return word.encode("latin-1").decode("unicode_escape").encode("latin-1")

    words = [raw(w) for w in PAGE_WORDS] + [euc(w) for w in PAGE_LABELS]
    (HERE / "page.dict").write_text(
        "# Tags, attribute values, answer lines and the EUC-JP labels of the router's pages.\n"
        + "".join(dict_entry(w) for w in words))
    (HERE / "profile.dict").write_text(
        "# Sections, keys and markers of the settings file.\n"
        + "".join(dict_entry(raw(w)) for w in PROFILE_WORDS))
    (HERE / "options.dict").write_text(
        "# Commands, options and address forms of korvo-wimax's command line.\n"
        + "".join(dict_entry(raw(w)) for w in OPTION_WORDS))
    (HERE / "instance.dict").write_text(
        "# Lines, keys and awkward bytes of the request a later start sends.\n"
        + "".join(dict_entry(raw(w)) for w in INSTANCE_WORDS))


if __name__ == "__main__":
    write_dicts()
    page_seeds()
    decode_seeds()
    http_seeds()
    profile_seeds()
    password_seeds()
    history_seeds()
    instance_seeds()
    router_text_seeds()
    mqtt_seeds()
    metric_label_seeds()
    host_text_seeds()
    serve_option_seeds()
    command_line_seeds()
