#!/usr/bin/env bash
# Fails, saying what to do in one line, when the build folder holds files of another account,
# such as those a run as root left: the build would otherwise stop later with "Permission
# denied", or write files into it that the other account cannot change. A missing folder, or one
# that is the running account's own throughout, passes. Usage: check-build-folder.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
[ -e "$build" ] || exit 0
foreign=$(find "$build" ! -user "$(id -u)" -print -quit 2>/dev/null || true)
if [ -z "$foreign" ] && [ -w "$build" ]; then exit 0; fi
[ -n "$foreign" ] || foreign=$build
owner=$(stat -c %U "$foreign" 2>/dev/null || echo "another account")
folder=$(cd "$build" 2>/dev/null && pwd || echo "$build")
echo "check-build-folder: $folder holds files of $owner ($foreign), left by a build as that" \
  "account; remove it as $owner (rm -rf '$folder') or build elsewhere with BUILD=<folder>" >&2
exit 1
