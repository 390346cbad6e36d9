#!/usr/bin/env python3
"""What a Linux user would write instead of `korvo-wimax status --json`: the last step of

  curl -s -u USER:PASS http://127.0.0.1:PORT/index.cgi/info_remote_main |
    iconv -f EUC-JP -t UTF-8 | python3 bench/pipeline_scrape.py

It reads the status page (UTF-8) on standard input and prints the same fields as one JSON
object: each table row's label, under the heading before it, picks a field.
"""
import json
import re
import sys

page = sys.stdin.read()
values = {}
heading = ""
for match in re.finditer(
    r"<h2>([^<(]*)|<td class=\"small_item_td\">([^<]*)</td><td class=\"small_item_td2\">([^<]*)",
    page,
):
    if match.group(1) is not None:
        heading = match.group(1)
    else:
        values[heading + match.group(2)] = match.group(3).strip(" \r\n")

battery = values.get("電池残量電池残量", "")
percent = re.search(r"[(（](\d+|充電中)", battery)
level = re.search(r"(\d+)", values.get("接続状態電波状態", ""))
connection = values.get("接続状態接続状態", "")
kinds = {
    "インターネット未接続": 0,
    "インターネット利用可能(公衆無線LAN)": 1,
    "インターネット利用可能(WiMAX)": 2,
}
kind = kinds.get(connection, -1)
radio = int(level.group(1)) if level else -1
print(
    json.dumps(
        {
            "firmware_version": values.get("装置情報ファームウェアバージョン", ""),
            "firmware_update": int(
                values.get("装置情報ファームウェア更新通知", "").startswith("新ファームウェアへ更新可能")
            ),
            "battery_bars": battery.count("■"),
            "battery_percent": -1
            if percent and percent.group(1) == "充電中"
            else int(percent.group(1))
            if percent
            else -2,
            "connection_type": kind,
            "connection_text": connection,
            "radio_level": radio + 1 if kind == 1 else radio,
            "wan_address": values.get("WAN側状態IPアドレス／ネットマスク", ""),
            "domain_name": values.get("WAN側状態ドメイン名", ""),
            "wifi_wan_link": {"enable": "する", "disable": "しない"}.get(
                values.get("無線情報WiFi WAN側連動", ""), ""
            ),
        },
        ensure_ascii=False,
        separators=(",", ":"),
    )
)
