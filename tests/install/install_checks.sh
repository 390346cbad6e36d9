#!/usr/bin/env bash
# Checks of the installed program: install_checks.sh CHECK BUILD_DIR WORK_DIR VERSION APP_ID
#   stage     install into WORK_DIR/stage (DESTDIR, prefix /usr) and run the programs there;
#             korvo-wimax linked as the build chose (static-pie: no loader, no shared library)
#             and finding korvo-wimax-helper in its installed place
#   desktop   the menu entry: desktop-file-validate, and that it names what was installed
#   prefix    installs into home-like prefixes given to cmake --install --prefix (as the
#             README suggests, ~/.local): the menu entry runs the program there by its
#             absolute path, as GIO reads it, with that bin folder not on PATH
#   metainfo  the AppStream metainfo: appstreamcli validate --no-net, id, launchable, release
#   icons     the program icon at every size of the icon theme
#   man       a man page per program, free of roff warnings, naming every option of --help
#   systemd   the user unit of korvo-wimax serve: systemd-analyze verify, and that it runs
#             the installed program
#   package   the Debian package built with cpack and its file list (dpkg-deb)
# Exit 77 (skipped) when a tool a check needs is missing.
set -euo pipefail

check=$1
build=$(cd "$2" && pwd)
work=$3
version=$4
appId=$5
stage=$work/stage
mkdir -p "$work"
programs=(KorvoWiMaxTool korvo-wimax korvo-router-sim)
iconSizes=(16 32 48 64 128 256)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
need() {
  command -v "$1" >/dev/null || skip "$1 is not installed"
}

# Every file an install must put down, relative to the prefix /usr.
expected_files() {
  for p in "${programs[@]}"; do
    echo "bin/$p"
    echo "share/man/man1/$p.1.gz"
  done
  echo "share/applications/$appId.desktop"
  echo "share/metainfo/$appId.metainfo.xml"
  for s in "${iconSizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/$appId.png"; done
  echo "share/doc/korvo-wimax-tool/copyright"
  echo "libexec/korvo-wimax/korvo-wimax-serve"
  echo "libexec/korvo-wimax/korvo-wimax-helper"
  echo "lib/systemd/user/korvo-wimax.service"
  echo "share/korvo-wimax-tool/prometheus/korvo-alerts.yml"
}

# The value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
  awk -v key="$2" -F= '
    /^\[/ { inEntry = ($0 == "[Desktop Entry]") }
    inEntry && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# Width, height and colour type of a PNG file, from its IHDR chunk.
png_header() {
  local bytes
  bytes=$(od -An -tu1 -j12 -N14 "$1" | tr -s ' \n' ' ')
  read -r -a b <<<"$bytes"
  [ "${b[0]};${b[1]};${b[2]};${b[3]}" = "73;72;68;82" ] || return 1  # "IHDR"
  echo "$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))" \
    "$(((b[8] << 24) | (b[9] << 16) | (b[10] << 8) | b[11]))" "${b[13]}"
}

require_stage() {
  [ -d "$stage/usr" ] || fail "no staged install in $stage (the stage check runs first)"
}

# The programs must not touch the home folder of whoever runs the tests.
private_environment() {
  local home=$work/home
  mkdir -p "$home"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
  export XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=offscreen
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

case $check in
stage)
  need cmake
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install failed, see $work/install.log"
  outside=$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  while read -r f; do
    [ -f "$stage/usr/$f" ] || fail "not installed: $f"
  done < <(expected_files)
  for p in "${programs[@]}"; do [ -x "$stage/usr/bin/$p" ] || fail "$p is not executable"; done

  private_environment
  want="Korvo WiMAX Tool Version $version"
  for p in korvo-wimax KorvoWiMaxTool; do
    got=$("$stage/usr/bin/$p" --version) || fail "$p --version failed"
    [ "$got" = "$want" ] || fail "$p --version printed '$got', not '$want'"
  done
  "$stage/usr/bin/korvo-router-sim" --help >/dev/null || fail "korvo-router-sim --help failed"
  # serve runs the installed korvo-wimax-serve: the missing file is its answer (66), where a
  # missing program would be 69.
  set +e
  serveError=$("$stage/usr/bin/korvo-wimax" --settings "$work/no-such.ini" serve 2>&1)
  serveStatus=$?
  set -e
  [ $serveStatus -eq 66 ] || fail "korvo-wimax serve with a missing file exited $serveStatus: $serveError"

  # How korvo-wimax is linked: what the build chose, in the installed (stripped) program.
  link=$(sed -n 's/^KORVO_CLI_LINK:INTERNAL=//p' "$build/CMakeCache.txt")
  cli=$stage/usr/bin/korvo-wimax
  helper=$stage/usr/libexec/korvo-wimax/korvo-wimax-helper
  if [ "$link" = static-pie ] && command -v readelf >/dev/null; then
    headers=$(readelf -lW "$cli") || fail "readelf cannot read $cli"
    grep -q 'Elf file type is DYN' <<<"$headers" || fail "korvo-wimax is not position-independent"
    ! grep -q 'INTERP' <<<"$headers" || fail "korvo-wimax asks for a program loader"
    needed=$(readelf -dW "$cli" | grep '(NEEDED)' || true)
    [ -z "$needed" ] || fail "korvo-wimax needs shared libraries: $needed"
    readelf -dW "$helper" | grep -q '(NEEDED).*libc\.so' ||
      fail "korvo-wimax-helper is not linked with the shared C library"
  fi
  [ "$("$helper" resolve localhost 80)" = 127.0.0.1 ] || fail "korvo-wimax-helper resolve failed"
  # A stored administrator password whose key is nowhere, with a session bus configured that
  # nobody listens on: asked through the installed helper, the keyring is not there and the
  # key file is missing. A program that could not ask would say the keyring did not answer.
  # The router is a closed port on the loopback address; the warning comes before the read.
  keySettings=$work/key-settings.ini
  printf '[router_info]\nrouter_host=127.0.0.1:1\nconnect_domain=127.0.0.1:1\nmaker_host=127.0.0.1:1\nconnect_rt_pw=enc1:%s\n' \
    "$(printf 'A%.0s' $(seq 72))" >"$keySettings"
  chmod 600 "$keySettings"
  set +e
  keyError=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$cli" --settings "$keySettings" status 2>&1)
  set -e
  grep -qF "its key was not found (looked for: $XDG_DATA_HOME/KorvoWiMaxTool/secret.key)" <<<"$keyError" ||
    fail "korvo-wimax did not ask the keyring through its helper: $keyError"
  leftovers=$(find "$HOME" -mindepth 1 ! -path "$XDG_RUNTIME_DIR" -print)
  [ -z "$leftovers" ] || fail "--version wrote into the home folder: $leftovers"
  ;;

desktop)
  need desktop-file-validate
  require_stage
  entry=$stage/usr/share/applications/$appId.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
  exec=$(desktop_value "$entry" Exec)
  # The installed program by its absolute path, quoted as the Desktop Entry format allows.
  [ "$exec" = '"/usr/bin/KorvoWiMaxTool"' ] || fail "Exec is '$exec', not the installed program"
  [ -x "$stage/usr/bin/KorvoWiMaxTool" ] || fail "Exec '$exec' is not an installed program"
  [ "$(desktop_value "$entry" StartupWMClass)" = KorvoWiMaxTool ] ||
    fail "StartupWMClass is not the program's window class"
  icon=$(desktop_value "$entry" Icon)
  for s in "${iconSizes[@]}"; do
    [ -f "$stage/usr/share/icons/hicolor/${s}x${s}/apps/$icon.png" ] ||
      fail "Icon '$icon' has no ${s}x${s} picture in the icon theme"
  done
  for key in Name Name[ja] Comment Comment[ja] Categories; do
    [ -n "$(desktop_value "$entry" "$key")" ] || fail "$key is missing or empty"
  done
  for pair in Type=Application StartupNotify=true X-LXQt-Need-Tray=true Terminal=false; do
    [ "$(desktop_value "$entry" "${pair%%=*}")" = "${pair#*=}" ] || fail "$pair is not set"
  done
  ;;

prefix)
  need cmake
  need desktop-file-validate
  # GIO is what gtk-launch, gio and most menus read entries with.
  gio_python=""
  for py in /usr/bin/python3 python3; do
    if "$py" -c 'import gi; gi.require_version("Gio", "2.0"); from gi.repository import Gio' \
      2>/dev/null; then
      gio_python=$py
      break
    fi
  done
  [ -n "$gio_python" ] || skip "python3-gi is not installed"
  private_environment
  # The prefix of one user, and one whose name needs the quoting rules of Exec.
  for prefix in "$work/prefix/home/.local" "$work/prefix/my home \$HOME \`x\`/.local"; do
    rm -rf "$work/prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install-prefix.log" ||
      fail "cmake --install --prefix '$prefix' failed, see $work/install-prefix.log"
    entry=$prefix/share/applications/$appId.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
    program=$(PATH=/usr/bin:/bin "$gio_python" - "$entry" <<'PY'
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    sys.exit("GIO does not take the entry: its program is not found")
ok, argv = GLib.shell_parse_argv(info.get_commandline())
print(argv[0])
PY
) || fail "GIO refused $entry: Exec=$(desktop_value "$entry" Exec)"
    [ "$program" = "$prefix/bin/KorvoWiMaxTool" ] ||
      fail "the entry runs '$program', not $prefix/bin/KorvoWiMaxTool"
    got=$("$program" --version) || fail "$program --version failed"
    [ "$got" = "Korvo WiMAX Tool Version $version" ] || fail "$program --version printed '$got'"
  done
  rm -rf "$work/prefix"
  ;;

metainfo)
  need appstreamcli
  require_stage
  info=$stage/usr/share/metainfo/$appId.metainfo.xml
  appstreamcli validate --no-net "$info" || fail "appstreamcli refused $info"
  grep -q "<id>$appId</id>" "$info" || fail "the component id is not $appId"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$info")
  [ -f "$stage/usr/share/applications/$launchable" ] ||
    fail "launchable '$launchable' is not an installed desktop entry"
  grep -q "<release version=\"$version\"" "$info" || fail "no release $version"
  ;;

icons)
  require_stage
  for s in "${iconSizes[@]}"; do
    file=$stage/usr/share/icons/hicolor/${s}x${s}/apps/$appId.png
    header=$(png_header "$file") || fail "$file is not a PNG file"
    # Colour type 6: RGBA, so the icon sits on any panel colour.
    [ "$header" = "$s $s 6" ] || fail "$file is '$header', not '$s $s 6' (width height type)"
  done
  ;;

man)
  need groff
  require_stage
  private_environment
  for p in "${programs[@]}"; do
    page=$stage/usr/share/man/man1/$p.1.gz
    warnings=$(gzip -dc "$page" | groff -man -ww -z -K utf8 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$p.1: $warnings"
    text=$(gzip -dc "$page" | groff -man -Tascii -P-cbou 2>/dev/null)
    help=$("$stage/usr/bin/$p" --help) || fail "$p --help failed"
    # Every option and command the program offers is described on its page.
    names=$(grep -oE '(^|[[:space:],])(--[a-z][a-z-]*|-[a-zA-Z]|/cleanup)\b' <<<"$help" | tr -d ' ,\t'
      grep -oE '^  [a-z]+  ' <<<"$help" | tr -d ' ' || true)
    [ -n "$names" ] || fail "found no options in $p --help"
    for name in $(sort -u <<<"$names"); do
      grep -qF -- "$name" <<<"$text" || fail "$p.1 does not describe $name"
    done
  done
  ;;

systemd)
  need systemd-analyze
  require_stage
  unit=$stage/usr/lib/systemd/user/korvo-wimax.service
  exec=$(sed -n 's/^ExecStart=\([^ ]*\) serve .*/\1/p' "$unit")
  [ "$exec" = /usr/bin/korvo-wimax ] || fail "ExecStart runs '$exec', not /usr/bin/korvo-wimax"
  # The unit as it would stand with the staged program in place.
  mkdir -p "$work/unit"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$stage/usr/bin/|" "$unit" >"$work/unit/korvo-wimax.service"
  # systemd-analyze keeps files in the runtime folder: one of its own.
  mkdir -p "$work/unit/runtime" && chmod 700 "$work/unit/runtime"
  HOME=$work/unit XDG_RUNTIME_DIR=$work/unit/runtime \
    systemd-analyze --user --man=no verify "$work/unit/korvo-wimax.service" ||
    fail "systemd-analyze verify refused the unit"
  ;;

package)
  need cpack
  need dpkg-deb
  [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
  out=$work/package
  rm -rf "$out"
  (cd "$build" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log") ||
    fail "cpack failed, see $work/cpack.log"
  debs=("$out"/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb in $out"
  deb=${debs[0]}
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  outside=$(grep -v '^\./usr/' <<<"$listing" | grep -vx '\./' || true)
  [ -z "$outside" ] || fail "the package installs outside /usr: $outside"
  while read -r f; do
    grep -qx "\./usr/$f" <<<"$listing" || fail "the package lacks /usr/$f"
  done < <(expected_files)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
  for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libqt6widgets6 libsodium23 fonts-ipafont-gothic fonts-dejavu-core libmosquitto1 \
    libprometheus-cpp-pull1.0; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
  done
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for dep in qt6-translations-l10n qt6-wayland; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$recommends" || fail "Recommends lacks $dep: $recommends"
  done
  ;;

*)
  fail "unknown check $check"
  ;;
esac
echo "ok: $check"
