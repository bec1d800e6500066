#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   VARNHOLT_TEST_SANITIZE=1  also builds build-asan/ with AddressSanitizer and
#                             UndefinedBehaviorSanitizer and runs the whole suite there
#   VARNHOLT_FUZZ_SECONDS=N   also runs every fuzz target for N seconds (fuzz/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"

if [[ "${VARNHOLT_TEST_SANITIZE:-0}" == 1 ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_SANITIZE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  cmake --build build-asan -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
fi

if [[ "${VARNHOLT_FUZZ_SECONDS:-0}" -gt 0 ]]; then
  bash fuzz/run.sh "$VARNHOLT_FUZZ_SECONDS"
fi
