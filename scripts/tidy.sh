#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's own C++ sources, as the build
# compiles them, and fails on any finding. Generated code is left out: the code tables
# (*_table.cpp) and what the build writes (moc, resources). Needs no build, only a configured
# build folder, which it configures with every part on.
#   scripts/tidy.sh                        every source
#   scripts/tidy.sh router/page_state.cpp  those only
#   KORVO_JOBS=4 scripts/tidy.sh           fewer parallel runs than cores
#   BUILD_DIR=build-x scripts/tidy.sh      the compile commands of another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${KORVO_JOBS:-$(nproc)}
TIDY=clang-tidy-14
bash scripts/install-deps.sh check

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVO_BUILD_TESTS=ON -DKORVO_BUILD_SERVE=ON -DKORVO_BUILD_BENCH=ON >/dev/null

# The files the build compiles, each once (a file may be compiled into several programs).
mapfile -t compiled < <(python3 - "$BUILD_DIR/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and path not in seen:
        seen.add(path)
        print(path[len(root):])
PY
)
if [ $# -gt 0 ]; then
  wanted=("$@")
else
  wanted=("${compiled[@]}")
fi
# Looked up in a table: grep -q leaving a pipe early would fail it under pipefail, and leave
# out files that are compiled.
declare -A isCompiled=()
for f in "${compiled[@]}"; do isCompiled[$f]=1; done
files=()
for f in "${wanted[@]}"; do
  f=${f#./}
  case "$f" in
    build*/* | *_table.cpp) continue ;;
  esac
  if [ -n "${isCompiled[$f]:-}" ]; then
    files+=("$f")
  else
    echo "tidy: $f is not compiled in $BUILD_DIR; skipped" >&2
  fi
done
[ ${#files[@]} -gt 0 ] || { echo "tidy: no source to check" >&2; exit 1; }

echo "tidy: ${#files[@]} sources, $JOBS at a time"
# One clang-tidy a file; its findings are printed together once it is done.
export TIDY BUILD_DIR
# shellcheck disable=SC2016 # the inner script expands its own variables
if printf '%s\0' "${files[@]}" | xargs -0 -P "$JOBS" -n 1 bash -c '
  out=$("$TIDY" -p "$BUILD_DIR" --quiet --warnings-as-errors="*" "$1" 2>&1) && exit 0
  printf "%s\n" "$out" | grep -v "^[0-9]* warnings\? generated\.$\|^Suppressed \|^Use -header-filter"
  exit 1' tidy; then
  echo "tidy: no findings"
else
  echo "tidy: findings above (fix them, or see .clang-tidy for why a check is off)" >&2
  exit 1
fi
