#!/usr/bin/env bash
# Puts every drawn picture side by side at 100 %, once on a light and once on a dark
# background, so they can be looked at together.
#   scripts/contact-sheet.sh BUILD_DIR [OUTPUT.png]
# BUILD_DIR is a build tree where korvo_res was built (its res/pictures folder is read).
set -euo pipefail

build=${1:?usage: contact-sheet.sh BUILD_DIR [OUTPUT.png]}
out=${2:-$build/contact-sheet.png}
pictures=$build/res/pictures
[ -d "$pictures" ] || { echo "no pictures in $pictures; build korvo_res first" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage (ImageMagick) is needed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Groups in the order a reader expects: indicators, strips and bars, buttons, icons.
groups=(
  "bitmap/178 bitmap/180 bitmap/181 bitmap/182 bitmap/183 bitmap/184 bitmap/185"
  "bitmap/186 bitmap/189 bitmap/191 bitmap/193 bitmap/195 bitmap/197 bitmap/199 bitmap/201 bitmap/203 bitmap/205 bitmap/207"
  "bitmap/188 bitmap/190 bitmap/192 bitmap/194 bitmap/196 bitmap/198 bitmap/200 bitmap/202 bitmap/204 bitmap/206 bitmap/208"
  "icon/291 icon/293 icon/332 icon/330 icon/328 icon/326 icon/324 icon/322 icon/320 icon/318 icon/294 icon/292 icon/333 icon/331 icon/329 icon/327 icon/325 icon/323 icon/321 icon/319 icon/317 icon/334 icon/244 cursor/176"
  "bitmap/221 bitmap/222 bitmap/223 bitmap/224 bitmap/232"
  "bitmap/226 bitmap/227 bitmap/228"
  "button/BTN_RELOAD_U button/BTN_RELOAD_D button/BTN_RELOAD_F button/BTN_RELOAD_X button/BTN_SWITCH_U button/BTN_SWITCH_D button/BTN_SWITCH_F button/BTN_SWITCH_X button/BTN_DETAIL_U button/BTN_DETAIL_D button/BTN_DETAIL_F button/BTN_DETAIL_X button/BTN_DETAIL_U2 button/BTN_DETAIL_F2"
  "icon/242 bitmap/245"
)

# The window as it is put together: panel with indicators, strip and buttons, then the
# detail area and the notice bar (expanded), and the same collapsed.
p=$pictures
convert "$p/bitmap/227.png" \
  "$p/bitmap/185.png" -geometry +42+40 -composite \
  "$p/bitmap/197.png" -geometry +173+65 -composite \
  "$p/bitmap/224.png" -geometry +60+150 -composite \
  "$p/button/BTN_RELOAD_F.png" -geometry +5+143 -composite \
  "$p/button/BTN_DETAIL_U2.png" -geometry +275+143 -composite \
  -background "#808080" -extent 320x295 \
  "$p/bitmap/228.png" -geometry +0+180 -composite \
  "$p/bitmap/226.png" -geometry +0+275 -composite "$tmp/window-expanded.png"
convert "$p/bitmap/227.png" \
  "$p/bitmap/178.png" -geometry +42+40 -composite \
  "$p/bitmap/188.png" -geometry +173+65 -composite \
  "$p/bitmap/232.png" -geometry +60+150 -composite \
  "$p/button/BTN_RELOAD_X.png" -geometry +5+143 -composite \
  "$p/button/BTN_SWITCH_U.png" -geometry +130+143 -composite \
  "$p/button/BTN_DETAIL_U.png" -geometry +275+143 -composite \
  -background "#808080" -extent 320x200 \
  "$p/bitmap/226.png" -geometry +0+180 -composite "$tmp/window-collapsed.png"

for background in "#FFFFFF" "#2B2F33"; do
  rows=()
  i=0
  for group in "${groups[@]}"; do
    files=()
    for name in $group; do files+=("$pictures/$name.png"); done
    row="$tmp/row-${background#\#}-$i.png"
    montage "${files[@]}" -background "$background" -geometry +4+4 -tile x1 "$row"
    rows+=("$row")
    i=$((i + 1))
  done
  row="$tmp/row-${background#\#}-window.png"
  montage "$tmp/window-expanded.png" "$tmp/window-collapsed.png" -background "$background" \
    -geometry +4+4 -tile x1 "$row"
  rows+=("$row")
  convert -background "$background" "${rows[@]}" -gravity West -append +repage "$tmp/sheet-${background#\#}.png"
done
convert "$tmp/sheet-FFFFFF.png" "$tmp/sheet-2B2F33.png" -background "#888888" -gravity North +append +repage "$out"
echo "$out"
