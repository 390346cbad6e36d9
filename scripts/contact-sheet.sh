#!/usr/bin/env bash
# Puts every drawn picture side by side at 100 %, once on a light and once on a dark
# background, so they can be looked at together.
#   scripts/contact-sheet.sh [--scale RATIO] [--zoom N] BUILD_DIR [OUTPUT.png]
# BUILD_DIR is a build tree where korvo_res was built (its res/pictures folder is read).
# --scale RATIO: the pictures as the program draws them for a screen of that device pixel
# ratio (by the build's korvo_draw_pictures), with each icon at the panel size nearest 16
# pixels at that ratio, and a row of every icon size. --zoom N: the sheet enlarged N times,
# pixel for pixel, to look at edges.
set -euo pipefail

scale=1
zoom=1
while [ $# -gt 0 ]; do
  case $1 in
    --scale) scale=${2:?--scale needs a ratio}; shift 2 ;;
    --zoom) zoom=${2:?--zoom needs a factor}; shift 2 ;;
    *) break ;;
  esac
done
build=${1:?usage: contact-sheet.sh [--scale RATIO] [--zoom N] BUILD_DIR [OUTPUT.png]}
out=${2:-$build/contact-sheet.png}
pictures=$build/res/pictures
[ -d "$pictures" ] || { echo "no pictures in $pictures; build korvo_res first" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage (ImageMagick) is needed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

icon_size=16
if [ "$scale" != 1 ]; then
  QT_QPA_PLATFORM=offscreen "$build/res/korvo_draw_pictures" --scale "$scale" "$tmp/pictures" \
    >/dev/null 2>&1 || { echo "korvo_draw_pictures could not draw at $scale" >&2; exit 1; }
  pictures=$tmp/pictures
  icon_size=$(awk -v r="$scale" 'BEGIN { n = split("16 22 24 32 48 64", s, " ");
    for (i = 1; i <= n; i++) if (s[i] + 0 >= 16 * r - 0.01) { print s[i]; exit } print 64 }')
  for f in "$pictures"/icon/*-"$icon_size".png; do
    cp "$f" "${f%-"$icon_size".png}.png"
  done
  cp "$build/res/pictures/icon/242.png" "$pictures/icon/242.png"
  cp -r "$build/res/pictures/cursor" "$pictures/cursor"
fi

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
if [ "$scale" != 1 ]; then
  sizes=""
  for id in 244 291 330 326 294 325; do
    for size in 16 22 24 32 48 64; do sizes="$sizes icon/$id-$size"; done
  done
  groups+=("$sizes")
fi

# The window as it is put together: panel with indicators, strip and buttons, then the
# detail area and the notice bar (expanded), and the same collapsed. Places are the window's
# logical pixels, at the ratio's device pixels.
p=$pictures
at() { awk -v x="$1" -v y="$2" -v r="$scale" 'BEGIN { printf "+%d+%d", x * r + 0.5, y * r + 0.5 }'; }
size() { awk -v w="$1" -v h="$2" -v r="$scale" 'BEGIN { printf "%dx%d", w * r + 0.5, h * r + 0.5 }'; }
convert "$p/bitmap/227.png" \
  "$p/bitmap/185.png" -geometry "$(at 42 40)" -composite \
  "$p/bitmap/197.png" -geometry "$(at 173 65)" -composite \
  "$p/bitmap/224.png" -geometry "$(at 60 150)" -composite \
  "$p/button/BTN_RELOAD_F.png" -geometry "$(at 5 143)" -composite \
  "$p/button/BTN_DETAIL_U2.png" -geometry "$(at 275 143)" -composite \
  -background "#808080" -extent "$(size 320 295)" \
  "$p/bitmap/228.png" -geometry "$(at 0 180)" -composite \
  "$p/bitmap/226.png" -geometry "$(at 0 275)" -composite "$tmp/window-expanded.png"
convert "$p/bitmap/227.png" \
  "$p/bitmap/178.png" -geometry "$(at 42 40)" -composite \
  "$p/bitmap/188.png" -geometry "$(at 173 65)" -composite \
  "$p/bitmap/232.png" -geometry "$(at 60 150)" -composite \
  "$p/button/BTN_RELOAD_X.png" -geometry "$(at 5 143)" -composite \
  "$p/button/BTN_SWITCH_U.png" -geometry "$(at 130 143)" -composite \
  "$p/button/BTN_DETAIL_U.png" -geometry "$(at 275 143)" -composite \
  -background "#808080" -extent "$(size 320 200)" \
  "$p/bitmap/226.png" -geometry "$(at 0 180)" -composite "$tmp/window-collapsed.png"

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
convert "$tmp/sheet-FFFFFF.png" "$tmp/sheet-2B2F33.png" -background "#888888" -gravity North +append +repage "$tmp/sheet.png"
if [ "$zoom" != 1 ]; then
  convert "$tmp/sheet.png" -filter point -resize "$((zoom * 100))%" "$out"
else
  cp "$tmp/sheet.png" "$out"
fi
echo "$out"
