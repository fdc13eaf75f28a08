#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in BUILD_DIR/fuzz, and runs each for SECONDS (default 600) on its
# seed corpus. What a target finds stays in BUILD_DIR/fuzz/corpus/<target>, so later runs start
# from it; the seeds in tests/fuzz/corpus are only read. A target that breaks an invariant or
# trips a sanitizer leaves the input in BUILD_DIR/fuzz/artifacts/<target>/ and makes the script
# fail once every target has run. One line per target says how many inputs it tried.
# Usage: fuzz.sh [SECONDS] [BUILD_DIR]
# JOBS (default 2) limits the build's parallel jobs; CMAKE_FLAGS is passed to the configure.
set -euo pipefail
seconds=${1:-600}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${2:-build}"
fuzz_dir=$(cd "${2:-build}" && pwd)/fuzz
mkdir -p "$fuzz_dir"
read -r -a cmake_flags <<<"${CMAKE_FLAGS:-}"

# The fuzz preset of CMakePresets.json builds with clang, libFuzzer's instrumentation and the
# sanitizers.
cmake -S "$source_dir" --preset fuzz -B "$fuzz_dir" "${cmake_flags[@]}" >"$fuzz_dir/configure.log" ||
  { cat "$fuzz_dir/configure.log" >&2; exit 1; }
cmake --build "$fuzz_dir" --target fuzzers -j"${JOBS:-2}"

failed=()
for seeds in "$source_dir"/tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  corpus="$fuzz_dir/corpus/$target"
  artifacts="$fuzz_dir/artifacts/$target"
  log="$fuzz_dir/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/")
  # The code under test writes a line on standard error for every input it refuses; libFuzzer
  # keeps its own report on a copy of standard error, which goes to the log.
  options+=(-close_fd_mask=2)
  dictionary="$source_dir/tests/fuzz/$target.dict"
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")
  status=0
  "$fuzz_dir/tests/fuzz/$target" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    kept=$(ls "$corpus" | wc -l)
    echo "fuzz: $target: ${inputs:-no} inputs in $seconds s, corpus of $kept, 0 failures"
  else
    echo "fuzz: $target: FAILED after ${inputs:-no} inputs, see $log and $artifacts/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  for target in "${failed[@]}"; do
    echo "fuzz: $target failed:" >&2
    grep -E "invariant broken|ERROR:|SUMMARY:|Test unit written" "$fuzz_dir/logs/$target.log" >&2 || true
  done
  exit 1
fi
