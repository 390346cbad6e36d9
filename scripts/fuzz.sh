#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a bounded time
# over its seed corpus (fuzz/corpus/<target>, never written to) and the inputs it found
# before (build-fuzz/corpus/<target>).
#   scripts/fuzz.sh                          every target, FUZZ_SECONDS (30) each
#   FUZZ_SECONDS=5 scripts/fuzz.sh           the short run of CI
#   FUZZ_JOBS=4 scripts/fuzz.sh fuzz_page    one target in 4 processes (at most 6)
#   FUZZ_RUNS=10000000 FUZZ_SECONDS=3600 ...  stop after that many executions instead
# A finding stops the run with a non-zero exit; the input is in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
JOBS=${FUZZ_JOBS:-1}
ALL=(fuzz_decode_eucjp fuzz_page fuzz_http_answer fuzz_profile fuzz_password_forms fuzz_history
  fuzz_instance_message fuzz_host_text fuzz_router_text fuzz_command_line fuzz_serve_options
  fuzz_mqtt_messages fuzz_metric_labels)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL[@]}")
if [ "$JOBS" -gt 6 ]; then
  echo "FUZZ_JOBS is at most 6" >&2
  exit 2
fi

bash scripts/install-deps.sh check
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVO_FUZZ=ON -DKORVO_BUILD_GUI=OFF \
  -DKORVO_BUILD_TESTS=OFF -DKORVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-${KORVO_JOBS:-8}}" --target "${TARGETS[@]}"

max_len() {
  case "$1" in
    fuzz_decode_eucjp) echo 8192 ;;    # past the 4095 bytes the decoded line may take
    fuzz_page) echo 12288 ;;           # a few lines, one of them longer than a line may be
    fuzz_http_answer) echo 16384 ;;    # several receives and an overlong line
    fuzz_profile) echo 4096 ;;
    fuzz_password_forms) echo 512 ;;
    fuzz_history) echo 4096 ;;         # a few dozen lines
    fuzz_instance_message) echo 6144 ;;  # past the 4096 bytes a request may take
    fuzz_host_text | fuzz_serve_options) echo 256 ;;
    fuzz_router_text | fuzz_mqtt_messages | fuzz_metric_labels) echo 1024 ;;  # a few texts
    fuzz_command_line) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

dict() {
  case "$1" in
    fuzz_decode_eucjp | fuzz_page | fuzz_http_answer) echo fuzz/page.dict ;;
    fuzz_profile) echo fuzz/profile.dict ;;
    fuzz_instance_message) echo fuzz/instance.dict ;;
    fuzz_command_line | fuzz_serve_options) echo fuzz/options.dict ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$t"
  artifacts="$BUILD_DIR/artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$SECONDS_EACH" -max_len="$(max_len "$t")" -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts")
  d=$(dict "$t")
  [ -n "$d" ] && args+=(-dict="$d")
  [ "$JOBS" -gt 1 ] && args+=(-fork="$JOBS")
  [ -n "${FUZZ_RUNS:-}" ] && args+=(-runs="$FUZZ_RUNS")
  echo "== $t (${SECONDS_EACH}s, $JOBS process(es))"
  # The first folder receives new inputs; the seeds stay as they are.
  "$BUILD_DIR/fuzz/$t" "${args[@]}" "$work" "fuzz/corpus/$t"
done
