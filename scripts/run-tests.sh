#!/usr/bin/env bash
# Sets up and runs every test: installs the Debian packages, builds the
# project twice (optimised, and with AddressSanitizer + UndefinedBehaviorSanitizer),
# starts a virtual X server for the editor tests and runs CTest on both builds.
# Then the robustness checks: the concurrency tests under ThreadSanitizer
# (only the targets they need are built), and each libFuzzer target (clang,
# AddressSanitizer) for a bounded time from its committed seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TSAN=ON \
  -DKESTREL_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target component_test crestline_conformance_test \
  crestline_editor_session_test

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_FUZZ=ON -DKESTREL_BUILD_BENCH=OFF
fuzz_targets=(state stream param_text panel_entry)
cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]/%/_fuzz}"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: the server stays up between clients (a reset refuses new ones meanwhile).
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
    sleep 0.1
  done
fi

status=0
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 || status=1

# An audio thread processing next to every other host call; any race fails.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/framework/component/component_test --gtest_filter='ComponentConcurrency.*' \
  || status=1
build-tsan/tests/crestline/crestline_conformance_test --gtest_filter='BatteryThreads.*' || status=1
# The editor opened, ticked, edited through and closed, and programs
# selected, on the UI thread while the audio thread processes.
build-tsan/tests/crestline/panel/crestline_editor_session_test --gtest_filter='-*LeavesNoLeaks*' \
  || status=1
unset TSAN_OPTIONS

# About 60 s of fuzzing in all, shared by the targets. A crash leaves its
# input in build-fuzz/ (make it a regression test and add it to the corpus).
for t in "${fuzz_targets[@]}"; do
  work=$(mktemp -d)
  log="build-fuzz/$t.log"
  if ! ASAN_OPTIONS=detect_leaks=1 "build-fuzz/tests/fuzz/${t}_fuzz" -max_total_time=15 \
    -timeout=10 -max_len=2048 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$t-" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    status=1
    grep -E -A20 'ERROR|deadly signal' "$log" || tail -40 "$log"
  fi
  echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$log" || echo 'no stats')"
  rm -rf "$work"
done
exit $status
