#!/usr/bin/env bash
# Installs the Debian packages of one or more tiers; each tier includes the tiers it builds on.
#   demo     build the desktop program, korvo-wimax and the router simulator; run scripts/demo.sh
#   test     demo + the ordinary build (tests, benchmarks, serve) and the plain suite's tools
#   serve    test + the Prometheus and MQTT servers that serve's tests run against
#   desktop  test + real panels, compositors, accessibility and the keyring for the desktop,
#            a11y and keyring tests, and the dark theme of scripts/screenshots.sh
#   bench    test + the profilers and timers of bench/
#   check    test + clang: the sanitizer and fuzz builds, the format and tidy checks
#   all      every tier (CI)
#   scripts/install-deps.sh [TIER...]         default: $KORVO_DEPS, else all
#   scripts/install-deps.sh --list [TIER...]  the packages only, one a line
# A test whose package is missing skips itself. Idempotent: packages already present are not
# touched. Runs as root or through sudo.
set -euo pipefail

DEMO=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libsodium-dev
  # the faces the program draws with, Qt's Japanese standard buttons, Qt on Wayland
  fonts-ipafont-gothic fonts-dejavu-core qt6-translations-l10n qt6-wayland
  # the English catalogue, compiled for Qt's translator at build time
  qt6-l10n-tools
  # without a display: Xvfb, a tray, and the screenshot
  xvfb trayer imagemagick
)
TEST=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # the keyring support the ordinary build has (libsecret is loaded only when used)
  libsecret-1-dev
  # korvo-wimax serve, which the ordinary build builds
  prometheus-cpp-dev libcivetweb-dev libmosquitto-dev
  # the window's and shell's tests under Xvfb, the end-to-end test
  xdotool x11-utils
  # the install checks: menu entry (read through GIO), metainfo, man pages, systemd unit,
  # Debian package
  desktop-file-utils python3-gi appstream groff-base systemd file
  # lintian on the Debian packages
  lintian
)
SERVE=(prometheus mosquitto mosquitto-clients openssl)
DESKTOP=(
  xfce4-panel xfwm4 xfconf lxqt-panel sway waybar weston grim wtype xauth
  at-spi2-core python3-pyatspi
  gnome-keyring libsecret-tools dbus
  # screenshots under a dark desktop theme (scripts/screenshots.sh --dark)
  qt6ct
)
BENCH=(linux-perf hyperfine valgrind heaptrack curl strace)
# clang for the sanitizer and fuzz builds and the tidy check; the format check lists the
# sources with git
CHECK=(clang-14 libclang-rt-14-dev clang-format clang-tidy-14 git)

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
tiers=("$@")
if [ ${#tiers[@]} -eq 0 ]; then
  read -ra tiers <<<"${KORVO_DEPS:-all}"
fi

PACKAGES=()
for tier in "${tiers[@]}"; do
  case "$tier" in
    demo) PACKAGES+=("${DEMO[@]}") ;;
    test) PACKAGES+=("${DEMO[@]}" "${TEST[@]}") ;;
    serve) PACKAGES+=("${DEMO[@]}" "${TEST[@]}" "${SERVE[@]}") ;;
    desktop) PACKAGES+=("${DEMO[@]}" "${TEST[@]}" "${DESKTOP[@]}") ;;
    bench) PACKAGES+=("${DEMO[@]}" "${TEST[@]}" "${BENCH[@]}") ;;
    check) PACKAGES+=("${DEMO[@]}" "${TEST[@]}" "${CHECK[@]}") ;;
    all)
      PACKAGES+=("${DEMO[@]}" "${TEST[@]}" "${SERVE[@]}" "${DESKTOP[@]}" "${BENCH[@]}"
        "${CHECK[@]}")
      ;;
    *)
      echo "install-deps: unknown tier $tier (demo, test, serve, desktop, bench, check, all)" >&2
      exit 2
      ;;
  esac
done
mapfile -t PACKAGES < <(printf '%s\n' "${PACKAGES[@]}" | awk '!seen[$0]++')

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing (${tiers[*]}): ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
