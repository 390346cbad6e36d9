#!/bin/sh
# Removes Korvo WiMAX Tool from the prefix `cmake --install` put it in:
#   sh PREFIX/share/korvo-wimax-tool/uninstall.sh [--dry-run]
# A file goes only if the install wrote it (installed-files, beside this script), it still
# holds what was written then and no Debian package owns it: a file changed since, or put
# there by a package installed over it, stays. A folder goes only if it has the program's
# name and is empty then. --dry-run prints what would go and what would stay.
# The settings in the home folder stay too: `KorvoWiMaxTool /cleanup` removes them.
set -eu

dryRun=false
case ${1-} in
--dry-run) dryRun=true ;;
"") ;;
*)
  echo "usage: sh $0 [--dry-run]" >&2
  exit 64
  ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
files=$here/installed-files
folders=$here/installed-folders
if [ ! -f "$files" ]; then
  echo "uninstall: $files is missing: nothing here is known to be the program's" >&2
  exit 66
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files still as installed, one a line.
: >"$work/unchanged"
while IFS= read -r line; do
  hash=${line%%"  "*}
  path=${line#*"  "}
  case $path in /*) ;; *) continue ;; esac
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    continue
  elif [ -L "$path" ] || [ ! -f "$path" ]; then
    echo "stays: $path (no longer the file installed)"
  elif [ "$(sha256sum <"$path" | cut -d' ' -f1)" = "$hash" ]; then
    printf '%s\n' "$path" >>"$work/unchanged"
  else
    echo "stays: $path (changed since it was installed)"
  fi
done <"$files"

# Those a Debian package owns (dpkg-query -S prints "package: path" for each one it knows).
: >"$work/owned"
if [ -s "$work/unchanged" ] && command -v dpkg-query >/dev/null 2>&1; then
  tr '\n' '\0' <"$work/unchanged" | xargs -0 dpkg-query -S 2>/dev/null >"$work/owned" || true
fi

removed=0
while IFS= read -r path; do
  package=$(awk -v path="$path" '{
      i = index($0, ": ")
      if (i > 0 && substr($0, i + 2) == path) { print substr($0, 1, i - 1); exit }
    }' "$work/owned")
  if [ -n "$package" ]; then
    echo "stays: $path (belongs to the package $package)"
  elif $dryRun; then
    echo "would remove: $path"
  else
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
done <"$work/unchanged"

if $dryRun; then
  exit 0
fi
if [ -f "$folders" ]; then cp -- "$folders" "$work/folders"; else : >"$work/folders"; fi
rm -f -- "$files" "$folders"
# A folder sorts after its parent: the deepest ones first. One still holding files stays.
sort -r "$work/folders" | while IFS= read -r folder; do
  if [ -n "$folder" ]; then rmdir -- "$folder" 2>/dev/null || true; fi
done
echo "removed $removed files"
