#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
#   scripts/test.sh                 the ordinary build (build/)
#   KORVO_SANITIZE=address,undefined BUILD_DIR=build-asan scripts/test.sh
#   KORVO_SANITIZE=thread BUILD_DIR=build-tsan CTEST_ARGS="-L controller|app" scripts/test.sh
#   KORVO_JOBS=4 scripts/test.sh    fewer parallel jobs than cores
#   BUILD_TARGETS="tests_controller" CTEST_ARGS="-L controller" scripts/test.sh   only those
#   KORVO_DEPS=test scripts/test.sh   install only that tier (scripts/install-deps.sh); the
#                                     tests whose packages are missing skip themselves
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
SANITIZE=${KORVO_SANITIZE:-}

# The whole suite needs every tier; a sanitizer build needs clang on top of the one asked for.
deps=${KORVO_DEPS:-all}
[ -n "$SANITIZE" ] && deps="$deps check"
# shellcheck disable=SC2086
bash scripts/install-deps.sh $deps

# Warnings stop the build (KORVO_WERROR=OFF lets them by), also in a folder configured before.
WERROR=${KORVO_WERROR:-ON}

# Everything on: the folder may have been made by scripts/demo.sh, which builds less.
cfg=(-S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_WERROR="$WERROR"
  -DKORVO_BUILD_TESTS=ON -DKORVO_BUILD_SERVE=ON -DKORVO_BUILD_BENCH=ON)
if [ -n "$SANITIZE" ]; then
  cfg+=(-DKORVO_SANITIZE="$SANITIZE" -DCMAKE_CXX_COMPILER=clang++ -DKORVO_BUILD_BENCH=OFF)
fi
cmake "${cfg[@]}" >/dev/null
JOBS=${KORVO_JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j "$JOBS" ${BUILD_TARGETS:+--target $BUILD_TARGETS}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
tsan_supp=""
[ -f tests/tsan.supp ] && tsan_supp=":suppressions=$PWD/tests/tsan.supp"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1$tsan_supp}
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
