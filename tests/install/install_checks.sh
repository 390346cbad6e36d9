#!/usr/bin/env bash
# Checks of the installed program: install_checks.sh CHECK BUILD_DIR WORK_DIR VERSION APP_ID
#   manifest-before, manifest-after
#             the build folder's install manifests, which name the developer's own install,
#             before and after every other check: the same (every install and cpack run
#             here puts them back)
#   stage     install into WORK_DIR/stage (DESTDIR, prefix /usr) and run the programs there;
#             korvo-wimax linked as the build chose (static-pie: no loader, no shared library)
#             and finding korvo-wimax-helper in its installed place; the programs stripped
#   desktop   the menu entry: desktop-file-validate, and that it names what was installed
#   prefix    installs into home-like prefixes given to cmake --install --prefix (as the
#             README suggests, ~/.local): the menu entry runs the program there by its
#             absolute path, as GIO reads it, with that bin folder not on PATH
#   metainfo  the AppStream metainfo: appstreamcli validate --no-net, id, launchable, release
#   icons     the program icon at every size of the icon theme
#   man       a man page per program, free of roff warnings, naming every option of --help
#             and saying its language; the window's and korvo-wimax's in Japanese too
#             (its systemd unit too, by systemd-analyze verify)
#   systemd   the user unit of korvo-wimax serve: systemd-analyze verify and security (an
#             exposure of 3.0 at most), that it runs the installed program and that its
#             example options need nothing systemd does not expand
#   sandbox   korvo-wimax serve run under strace: its system calls, address families and
#             writes all allowed by the unit's sandbox
#   package   the Debian packages built with cpack and their file lists (dpkg-deb)
#   lintian   lintian on those packages: no error, no warning, no hardening flag missing
#   uninstall the uninstall script of a cmake --install: it removes what the install wrote
#             and nothing else (files changed since, files of others, shared folders)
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

# Every file of the package korvo-wimax-tool, relative to the prefix /usr.
program_files() {
  for p in KorvoWiMaxTool korvo-wimax; do
    echo "bin/$p"
    echo "share/man/man1/$p.1.gz"
    echo "share/man/ja/man1/$p.1.gz"
  done
  echo "share/applications/$appId.desktop"
  echo "share/metainfo/$appId.metainfo.xml"
  for s in "${iconSizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/$appId.png"; done
  echo "share/doc/korvo-wimax-tool/copyright"
  echo "share/doc/korvo-wimax-tool/changelog.gz"
  echo "libexec/korvo-wimax/korvo-wimax-serve"
  echo "libexec/korvo-wimax/korvo-wimax-helper"
  echo "lib/systemd/user/korvo-wimax.service"
  echo "share/korvo-wimax-tool/prometheus/korvo-alerts.yml"
}
# Every file of the package korvo-router-sim.
simulator_files() {
  echo "bin/korvo-router-sim"
  echo "share/man/man1/korvo-router-sim.1.gz"
  echo "share/doc/korvo-router-sim/copyright"
  echo "share/doc/korvo-router-sim/changelog.gz"
}
# Every file a plain install puts down: both.
expected_files() {
  program_files
  simulator_files
}
# The programs, which are installed stripped.
elf_files() {
  for p in "${programs[@]}"; do echo "bin/$p"; done
  echo "libexec/korvo-wimax/korvo-wimax-serve"
  echo "libexec/korvo-wimax/korvo-wimax-helper"
}

# The build folder's install manifests name the developer's own install (README: uninstall):
# an install made here for a check puts them back, whatever becomes of it.
manifests_kept=""
put_manifests_back() {
  [ -n "$manifests_kept" ] || return 0
  rm -f "$build"/install_manifest*.txt
  cp -p "$manifests_kept"/install_manifest*.txt "$build"/ 2>/dev/null || true
  rm -rf "$manifests_kept"
  manifests_kept=""
}
trap put_manifests_back EXIT
# install_from_build LOG ARGS...: cmake --install of the build folder with ARGS.
install_from_build() {
  local log=$1 status=0
  shift
  manifests_kept=$work/manifests-kept
  rm -rf "$manifests_kept" && mkdir -p "$manifests_kept"
  cp -p "$build"/install_manifest*.txt "$manifests_kept"/ 2>/dev/null || true
  cmake --install "$build" "$@" >"$log" 2>&1 || status=$?
  put_manifests_back
  return $status
}
# The checksum of each install manifest in the build folder, or "none".
manifest_sums() {
  local found=false f
  for f in "$build"/install_manifest*.txt; do
    [ -f "$f" ] || continue
    found=true
    sha256sum "$f"
  done
  $found || echo none
}

# The members of the system-call group or call NAME, as the unit's SystemCallFilter= takes
# them, with the groups in it expanded.
syscall_set() {
  case $1 in
  @*)
    systemd-analyze syscall-filter --no-pager "$1" | sed -nE 's/^ +([@a-z0-9_-]+)$/\1/p' |
      while read -r member; do syscall_set "$member" </dev/null; done
    ;;
  *) echo "$1" ;;
  esac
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
  DESTDIR=$stage install_from_build "$work/install.log" --prefix /usr ||
    fail "cmake --install failed, see $work/install.log"
  outside=$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
  while read -r f; do
    [ -f "$stage/usr/$f" ] || fail "not installed: $f"
  done < <(expected_files)
  for p in "${programs[@]}"; do [ -x "$stage/usr/bin/$p" ] || fail "$p is not executable"; done
  # Only the package needs lintian's notes; a staged install (for a package) has no record
  # for the uninstall script, whose places would be wrong.
  for f in share/lintian share/korvo-wimax-tool/installed-files share/korvo-wimax-tool/uninstall.sh; do
    [ ! -e "$stage/usr/$f" ] || fail "a plain install put down $f"
  done
  # Installed as a package holds them: without symbols, debugging information or the
  # compilers' notes.
  if command -v readelf >/dev/null; then
    while read -r f; do
      sections=$(readelf -SW "$stage/usr/$f" | grep -oE ' \.(symtab|debug_[a-z]+|comment) ' || true)
      [ -z "$sections" ] || fail "$f is installed with$(tr '\n' ' ' <<<"$sections")"
    done < <(elf_files)
  fi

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
  # The prefix of one user, and one whose name needs the quoting rules of Exec and of a
  # systemd unit (% in a menu entry's program, doubled as the format wants, GIO does not
  # find: the uninstall check has the unit in such a prefix).
  for prefix in "$work/prefix/home/.local" "$work/prefix/my home \$HOME \`x\`/.local"; do
    rm -rf "$work/prefix"
    install_from_build "$work/install-prefix.log" --prefix "$prefix" ||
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
    # The unit runs korvo-wimax there: systemd-analyze verify finds the program it names.
    if command -v systemd-analyze >/dev/null; then
      unit=$prefix/lib/systemd/user/korvo-wimax.service
      [ -f "$unit" ] || fail "no systemd unit in $prefix"
      mkdir -p "$work/prefix-unit/runtime" && chmod 700 "$work/prefix-unit/runtime"
      verify=$(HOME=$work/prefix-unit XDG_RUNTIME_DIR=$work/prefix-unit/runtime \
        systemd-analyze --user --man=no verify "$unit" 2>&1) ||
        fail "systemd-analyze verify refused the unit of $prefix: $verify"
    fi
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
    # The English page, and the Japanese one where the program has one.
    pages=("$stage/usr/share/man/man1/$p.1.gz")
    japanese=$stage/usr/share/man/ja/man1/$p.1.gz
    [ -e "$japanese" ] && pages+=("$japanese")
    help=$("$stage/usr/bin/$p" --help) || fail "$p --help failed"
    for page in "${pages[@]}"; do
      # The Japanese page on the terminal device: the others have no Japanese glyphs.
      device=()
      [ "$page" = "$japanese" ] && device=(-Tutf8)
      warnings=$(gzip -dc "$page" | groff -man -ww -z -K utf8 "${device[@]}" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "$page: $warnings"
      text=$(gzip -dc "$page" | groff -man -K utf8 -Tutf8 -P-cbou 2>/dev/null)
      # Every option and command the program offers is described on its page.
      names=$(grep -oE '(^|[[:space:],])(--[a-z][a-z-]*|-[a-zA-Z]|/cleanup)\b' <<<"$help" | tr -d ' ,\t'
        grep -oE '^  [a-z]+  ' <<<"$help" | tr -d ' ' || true)
      [ -n "$names" ] || fail "found no options in $p --help"
      for name in $(sort -u <<<"$names"); do
        grep -qF -- "$name" <<<"$text" || fail "$page does not describe $name"
      done
      # Each page says which language it is in.
      tr -s ' \n' '  ' <<<"$text" | grep -qE 'This page is in English|このページは日本語です' ||
        fail "$page does not say its language"
    done
    [ "$p" = korvo-router-sim ] || [ -e "$japanese" ] || fail "$p has no Japanese page"
  done
  ;;

systemd)
  need systemd-analyze
  require_stage
  unit=$stage/usr/lib/systemd/user/korvo-wimax.service
  exec=$(sed -n 's/^ExecStart="\([^"]*\)" serve .*/\1/p' "$unit")
  [ "$exec" = /usr/bin/korvo-wimax ] || fail "ExecStart runs '$exec', not \"/usr/bin/korvo-wimax\""
  # The example of the options file: systemd reads it as it stands, with no %-specifier,
  # variable or ~ expanded.
  example=$(sed -n 's/^#   KORVO_SERVE_OPTIONS=//p' "$unit")
  [ -n "$example" ] || fail "the unit shows no example of its options file"
  ! grep -qE '%|\$|~' <<<"$example" ||
    fail "the example options use what systemd does not expand there: $example"
  # The unit as it would stand with the staged program in place.
  mkdir -p "$work/unit"
  sed "s|^ExecStart=\"/usr/bin/|ExecStart=\"${stage//%/%%}/usr/bin/|" "$unit" >"$work/unit/korvo-wimax.service"
  # systemd-analyze keeps files in the runtime folder: one of its own.
  mkdir -p "$work/unit/runtime" && chmod 700 "$work/unit/runtime"
  export HOME=$work/unit XDG_RUNTIME_DIR=$work/unit/runtime
  systemd-analyze --user --man=no verify "$work/unit/korvo-wimax.service" ||
    fail "systemd-analyze verify refused the unit"
  # Offline, as no user manager needs to run: the unit's own settings, judged as for a
  # system service (it counts the settings that only a system service has as missing).
  security=$(systemd-analyze --user --offline=true --no-pager --threshold=30 security \
    "$work/unit/korvo-wimax.service" 2>&1) ||
    fail "the unit's exposure is above 3.0: $(grep -E '✗|Overall' <<<"$security")"
  grep 'Overall exposure' <<<"$security"
  ;;

sandbox)
  [ -z "${KORVO_SANITIZE:-}" ] || skip "a sanitizer's runtime makes system calls of its own"
  need systemd-analyze
  need strace
  need curl
  require_stage
  strace -f -o /dev/null true 2>/dev/null || skip "strace cannot trace a program here"
  private_environment
  unit=$stage/usr/lib/systemd/user/korvo-wimax.service
  box=$work/sandbox
  rm -rf "$box" && mkdir -p "$box"
  pids=()
  stop_children() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    put_manifests_back
  }
  trap stop_children EXIT
  # Waits up to 60 s for COMMAND... to succeed.
  wait_for() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
      [ $SECONDS -lt $deadline ] || return 1
      sleep 0.05
    done
  }
  "$stage/usr/bin/korvo-router-sim" --listen 127.0.0.1:0 --port-file "$box/port" >"$box/sim.log" 2>&1 &
  pids+=($!)
  wait_for test -s "$box/port" || fail "the simulator did not start: $(cat "$box/sim.log")"
  host=127.0.0.1:$(cat "$box/port")
  printf '[application_info]\nreload_cycle=1000\n[router_info]\nrouter_host=%s\nconnect_domain=%s\nmaker_host=%s\n' \
    "$host" "$host" "$host" >"$box/router.ini"
  # korvo-wimax serve as the unit starts it (a router, metrics), until it has polled and been
  # scraped, then stopped as systemd stops it.
  strace -f -qq -o "$box/trace" "$stage/usr/bin/korvo-wimax" --settings "$box/router.ini" \
    serve --metrics 127.0.0.1:0 >"$box/serve.out" 2>"$box/serve.log" &
  tracer=$!
  pids+=("$tracer")
  metrics_port() { sed -n 's|.*metrics at http://127.0.0.1:\([0-9]*\)/metrics|\1|p' "$box/serve.log"; }
  listening() { [ -n "$(metrics_port)" ]; }
  wait_for listening || fail "serve did not listen: $(cat "$box/serve.log")"
  polled() {
    curl -sf --max-time 5 "http://127.0.0.1:$(metrics_port)/metrics" >"$box/metrics" &&
      grep -qE '^korvo_polls_total\{.*\} [1-9]' "$box/metrics"
  }
  wait_for polled || fail "serve did not poll the router: $(cat "$box/serve.log")"
  serve=$(pgrep -P "$tracer") || fail "serve is not running: $(cat "$box/serve.log")"
  kill -TERM "$serve"
  wait "$tracer" || fail "serve did not end with 0 on SIGTERM: $(cat "$box/serve.log")"

  # The calls the unit allows: those of its SystemCallFilter= lines, less those of its
  # SystemCallFilter=~ lines.
  filters=$(sed -n 's/^SystemCallFilter=//p' "$unit")
  [ -n "$filters" ] || fail "the unit filters no system call"
  for word in $(grep -v '^~' <<<"$filters"); do syscall_set "$word"; done | sort -u >"$box/allowed"
  for word in $(sed -n 's/^~//p' <<<"$filters"); do syscall_set "$word"; done | sort -u >"$box/denied"
  comm -23 "$box/allowed" "$box/denied" >"$box/permitted"
  sed -nE 's/^[0-9]+ +(<\.\.\. )?([a-z0-9_]+)[( ].*/\2/p' "$box/trace" | sort -u >"$box/used"
  [ -s "$box/used" ] || fail "strace recorded no system call"
  refused=$(comm -23 "$box/used" "$box/permitted" | tr '\n' ' ')
  [ -z "$refused" ] || fail "serve makes system calls the unit refuses: $refused"
  families=$(sed -n 's/^RestrictAddressFamilies=//p' "$unit")
  for family in $(grep -oE 'socket\((AF|PF)_[A-Z0-9]+' "$box/trace" | sed 's/.*(//; s/^PF_/AF_/' | sort -u); do
    grep -qw -- "$family" <<<"$families" ||
      fail "serve opens $family sockets, which the unit refuses (RestrictAddressFamilies=$families)"
  done
  # The unit keeps every file read-only but /tmp (its own) and the kernel's folders: a
  # file serve starts writing needs StateDirectory= or ReadWritePaths= in the unit.
  writes=$(grep -E '^[0-9]+ +(open(at)?\(.*O_(WRONLY|RDWR|CREAT)|(mkdir|unlink|rename|link|symlink|truncate|creat)(at|at2)?\()' \
    "$box/trace" | grep -oE '"[^"]*"' | tr -d '"' | grep -vE '^/(tmp|var/tmp|dev|proc)/' || true)
  [ -z "$writes" ] || fail "serve writes where the unit allows no write: $writes"
  echo "system calls: $(tr '\n' ' ' <"$box/used")"
  ;;

package)
  need cpack
  need dpkg-deb
  [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"
  out=$work/package
  rm -rf "$out"
  (cd "$build" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log") ||
    fail "cpack failed, see $work/cpack.log"
  main=$out/korvo-wimax-tool_${version}_$(dpkg --print-architecture).deb
  sim=$out/korvo-router-sim_${version}_$(dpkg --print-architecture).deb
  for deb in "$main" "$sim"; do [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$out")"; done
  contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||'; }
  mainFiles=$(contents "$main")
  simFiles=$(contents "$sim")
  outside=$( (dpkg-deb -c "$main"; dpkg-deb -c "$sim") | awk '{print $NF}' | grep -v '^\./usr/' | grep -vx '\./' || true)
  [ -z "$outside" ] || fail "a package installs outside /usr: $outside"
  while read -r f; do
    grep -qx "$f" <<<"$mainFiles" || fail "korvo-wimax-tool lacks /usr/$f"
  done < <(program_files; echo share/lintian/overrides/korvo-wimax-tool)
  # The simulator in a package of its own: not on the PATH of everyone who runs the program.
  simWanted=$( (simulator_files; echo share/lintian/overrides/korvo-router-sim) | sort)
  [ "$(sort <<<"$simFiles")" = "$simWanted" ] ||
    fail "korvo-router-sim holds $(tr '\n' ' ' <<<"$simFiles"), not $(tr '\n' ' ' <<<"$simWanted")"
  both=$(comm -12 <(sort <<<"$mainFiles") <(sort <<<"$simFiles"))
  [ -z "$both" ] || fail "both packages hold $both"
  for deb in "$main" "$sim"; do
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: version is not $version"
    for field in Maintainer Description Section; do
      [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb has no $field"
    done
  done
  depends=$(dpkg-deb -f "$main" Depends)
  for dep in libqt6widgets6 libsodium23 fonts-ipafont-gothic fonts-dejavu-core libmosquitto1 \
    libprometheus-cpp-pull1.0; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
  done
  recommends=$(dpkg-deb -f "$main" Recommends)
  for dep in qt6-translations-l10n qt6-wayland; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$recommends" || fail "Recommends lacks $dep: $recommends"
  done
  [ "$(dpkg-deb -f "$main" Suggests)" = korvo-router-sim ] || fail "korvo-wimax-tool does not suggest korvo-router-sim"
  ! grep -qE 'libQt|libqt' <<<"$(dpkg-deb -f "$sim" Depends)" || fail "korvo-router-sim depends on Qt"
  ;;

lintian)
  [ -z "${KORVO_SANITIZE:-}" ] || skip "a sanitizer build is not one to package"
  need lintian
  debs=("$work"/package/*.deb)
  [ -f "${debs[0]}" ] || fail "no package in $work/package (the package check runs first)"
  set +e
  report=$(lintian --pedantic --display-info --display-experimental --fail-on error,warning \
    "${debs[@]}" 2>&1)
  status=$?
  set -e
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  [ -z "$report" ] || echo "$report"
  [ $status -eq 0 ] || fail "lintian reports errors or warnings"
  # Debian's hardening flags (cmake/KorvoHardening.cmake) are only hints to lintian. Clang
  # builds glibc's printf family unchecked, so lintian finds no checked call in some programs.
  missing=$(grep -o 'hardening-[a-z-]*' <<<"$report" || true)
  [ "${KORVO_CXX_COMPILER_ID:-GNU}" = GNU ] || missing=$(grep -v fortify <<<"$missing" || true)
  [ -z "$missing" ] || fail "a program lacks a hardening flag: $missing"
  ;;

uninstall)
  need cmake
  need sha256sum
  prefix="$work/uninstall/a prefix 100%"
  rm -rf "$work/uninstall"
  # Files of the user's own in folders the install shares.
  mkdir -p "$prefix/bin" "$prefix/share/applications"
  echo own >"$prefix/bin/own-tool"
  echo own >"$prefix/share/applications/own.desktop"
  install_from_build "$work/install-uninstall.log" --prefix "$prefix" ||
    fail "cmake --install --prefix '$prefix' failed, see $work/install-uninstall.log"
  ours=$prefix/share/korvo-wimax-tool
  script=$ours/uninstall.sh
  [ -f "$ours/installed-files" ] && [ -f "$script" ] || fail "the install left no uninstall record"
  # Every file the install put down is in the record.
  listed=$(sed 's/^[0-9a-f]*  //' "$ours/installed-files" | sort)
  present=$(find "$prefix" -type f ! -name 'own*' ! -name installed-files ! -name installed-folders | sort)
  [ "$listed" = "$present" ] || fail "the record is not what was installed: $(diff <(echo "$listed") <(echo "$present"))"
  # The unit names the program in a prefix holding a %, which systemd would expand.
  if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/uninstall/runtime" && chmod 700 "$work/uninstall/runtime"
    verify=$(HOME=$work/uninstall XDG_RUNTIME_DIR=$work/uninstall/runtime \
      systemd-analyze --user --man=no verify "$prefix/lib/systemd/user/korvo-wimax.service" 2>&1) ||
      fail "systemd-analyze verify refused the unit of $prefix: $verify"
  fi
  # A file changed since the install stays, with the folder it is in.
  edited=$ours/prometheus/korvo-alerts.yml
  echo "# the user's own rule" >>"$edited"

  dry=$(sh "$script" --dry-run)
  grep -qxF "would remove: $prefix/bin/korvo-wimax" <<<"$dry" || fail "--dry-run: $dry"
  grep -qxF "stays: $edited (changed since it was installed)" <<<"$dry" || fail "--dry-run: $dry"
  [ "$(sed 's/^[0-9a-f]*  //' "$ours/installed-files" | sort)" = "$listed" ] &&
    [ -f "$prefix/bin/korvo-wimax" ] || fail "--dry-run removed files"

  # A file a Debian package holds stays, even as installed (a package installed over a
  # cmake --install): asked of a record naming a system file, in a dry run whose rm cannot
  # touch that file.
  owned=/usr/bin/sha256sum
  if command -v dpkg-query >/dev/null && package=$(dpkg-query -S "$owned" 2>/dev/null | sed -n '1s/: .*//p') &&
    [ -n "$package" ]; then
    fake=$work/uninstall/fake
    mkdir -p "$fake/bin"
    cp "$script" "$fake/uninstall.sh"
    echo "$(sha256sum <"$owned" | cut -d' ' -f1)  $owned" >"$fake/installed-files"
    printf '#!/bin/sh\nfor a; do [ "$a" != %s ] || exit 1; done\nexec /bin/rm "$@"\n' "$owned" >"$fake/bin/rm"
    chmod +x "$fake/bin/rm"
    said=$(PATH=$fake/bin:$PATH sh "$fake/uninstall.sh" --dry-run)
    grep -qxF "stays: $owned (belongs to the package $package)" <<<"$said" ||
      fail "a file of the package $package is not kept: $said"
  fi

  sh "$script" >"$work/uninstall.log" || fail "the uninstall failed: $(cat "$work/uninstall.log")"
  left=$(cd "$prefix" && find . -type f | sort)
  want=$(printf '%s\n' ./bin/own-tool ./share/applications/own.desktop \
    ./share/korvo-wimax-tool/prometheus/korvo-alerts.yml | sort)
  [ "$left" = "$want" ] ||
    fail "after the uninstall the prefix holds $(tr '\n' ' ' <<<"$left"), not $(tr '\n' ' ' <<<"$want")"
  for folder in libexec/korvo-wimax share/doc/korvo-wimax-tool share/doc/korvo-router-sim; do
    [ ! -e "$prefix/$folder" ] || fail "the uninstall left the empty folder $folder"
  done
  # Shared folders stay, even when empty.
  for folder in bin share/man/man1 share/icons/hicolor/16x16/apps; do
    [ -d "$prefix/$folder" ] || fail "the uninstall removed the shared folder $folder"
  done
  ;;

manifest-before)
  manifest_sums >"$work/manifests-before"
  ;;

manifest-after)
  [ -f "$work/manifests-before" ] || fail "no manifest-before check ran"
  after=$(manifest_sums)
  [ "$after" = "$(cat "$work/manifests-before")" ] ||
    fail "the install manifests in $build changed: before $(cat "$work/manifests-before"), after $after"
  ;;

*)
  fail "unknown check $check"
  ;;
esac
echo "ok: $check"
