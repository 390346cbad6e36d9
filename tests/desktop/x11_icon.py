#!/usr/bin/python3
"""Whether an X11 window shows a picture, centred at its own size (as Qt paints a tray icon
smaller than its window). Pixels the picture leaves transparent show the panel and are not
compared; the others must match closely.

  x11_icon.py WINDOW_ID PICTURE.png     exit status 0 when they match
"""
import subprocess
import sys


def grab(window):
    info = subprocess.run(["xwininfo", "-id", window], check=True, capture_output=True,
                          text=True).stdout
    size = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height"):
            size[key] = int(value)
    data = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return size["Width"], size["Height"], data


def picture(png):
    w, h = subprocess.run(["identify", "-format", "%w %h", png], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return int(w), int(h), data


def main(window, png):
    width, height, shot = grab(window)
    pw, ph, pixels = picture(png)
    if pw > width or ph > height or len(shot) != width * height * 3:
        return 1
    left, top = (width - pw) // 2, (height - ph) // 2
    opaque = matching = 0
    for y in range(ph):
        for x in range(pw):
            r, g, b, a = pixels[(y * pw + x) * 4:(y * pw + x) * 4 + 4]
            if a != 255:
                continue
            opaque += 1
            at = ((top + y) * width + left + x) * 3
            if all(abs(p - q) <= 8 for p, q in zip(shot[at:at + 3], (r, g, b))):
                matching += 1
    return 0 if opaque and matching >= opaque * 0.95 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
