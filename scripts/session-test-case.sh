#!/usr/bin/env bash
# Runs a GoogleTest executable of the GUI tests for CTest: a case runs inside a session of its
# own (scripts/xvfb-session.sh), while listing the cases (--gtest_list_tests, which CTest asks
# for once the executable is built) runs the executable bare, since it needs no display.
# Usage: session-test-case.sh EXECUTABLE [ARGS...]
set -euo pipefail
for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then exec "$@"; fi
done
exec "$(dirname "$0")/xvfb-session.sh" "$@"
