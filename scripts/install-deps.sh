#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run the demo.
# Idempotent: packages already present are not touched. Runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  clang-14 libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev
  libsodium-dev libsecret-1-dev gnome-keyring dbus
  fonts-ipafont-gothic fonts-dejavu-core
  xvfb xauth xdotool trayer imagemagick x11-utils
  # screenshots under a dark desktop theme (scripts/screenshots.sh --dark)
  qt6ct
  desktop-file-utils appstream
  lintian systemd
  curl strace
  # real desktops in the desktop tests: panels, compositors, accessibility
  xfce4-panel xfwm4 xfconf lxqt-panel sway waybar weston grim qt6-wayland wtype
  at-spi2-core python3-pyatspi python3-gi libsecret-tools
  # monitoring: korvo-wimax serve and its tests
  prometheus prometheus-cpp-dev libcivetweb-dev mosquitto mosquitto-clients libmosquitto-dev
  openssl
  # benchmarks
  linux-perf hyperfine valgrind heaptrack
)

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
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
