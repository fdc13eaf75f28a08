#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in BUILD_DIR/asan,
# and the tests of the parts that run on several threads with ThreadSanitizer in BUILD_DIR/tsan,
# and runs them with CTest. Each build holds only what its tests run. Any sanitizer report ends
# the program that made it with an error, so its test fails.
# Usage: sanitizer-check.sh [BUILD_DIR]
# JOBS (default 2) limits the builds' parallel jobs; CMAKE_FLAGS is passed to both configures.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-build}"
build=$(cd "${1:-build}" && pwd)
read -r -a cmake_flags <<<"${CMAKE_FLAGS:-}"

# Every executable that the tests labelled unit or artwork run; the programs they start (the
# demo server, the artwork generator) come with them as dependencies.
asan_targets=(base_unit_tests common_unit_tests engine_unit_tests client_unit_tests
  download_unit_tests host_unit_tests launcher_unit_tests platform_contract_fake_tests
  platform_core_unit_tests demo_server_tests artwork_test bench_driver_unit_tests)
# Reference counting and the file thread (engine), ClientHandler's lock (client), the download
# handler with its file thread (download), and the window system's queue, posted to from other
# threads (the platform contract on the fake desktop).
tsan_targets=(engine_unit_tests client_unit_tests download_unit_tests platform_contract_fake_tests)
tsan_tests='^(engine_unit_tests|client_unit|download_unit_tests|platform_contract_fake)\.'

# Configures FOLDER from the preset PRESET of CMakePresets.json and builds the TARGETS. The
# presets' builds are unoptimised, which keeps the compile short on two cores and the reports'
# stacks exact.
build_with() {
  local folder=$1 preset=$2
  shift 2
  mkdir -p "$folder"
  cmake -S "$source_dir" --preset "$preset" -B "$folder" "${cmake_flags[@]}" \
    >"$folder/configure.log" || { cat "$folder/configure.log" >&2; exit 1; }
  cmake --build "$folder" --target "$@" -j"${JOBS:-2}"
}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The demo server's streaming test bounds the server's resident memory; AddressSanitizer's
# default quarantine of 256 MiB of freed blocks would count against that bound, while 16 MiB
# still holds every block a unit test frees long enough to catch a late use.
export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:quarantine_size_mb=16
export LSAN_OPTIONS=suppressions=$source_dir/tests/sanitizers/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer in $build/asan"
build_with "$build/asan" asan "${asan_targets[@]}"
ctest --test-dir "$build/asan" -L '^(unit|artwork)$' --output-on-failure -j2

echo "sanitizers: ThreadSanitizer in $build/tsan"
build_with "$build/tsan" tsan "${tsan_targets[@]}"
# ThreadSanitizer sees only the interleavings a run takes, so each test runs three times.
ctest --test-dir "$build/tsan" -L '^unit$' -R "$tsan_tests" --repeat until-fail:3 \
  --output-on-failure -j2
