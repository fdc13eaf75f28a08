#!/usr/bin/env bash
# Runs a Windows program that shows windows under wine64, on an X server and session of its own
# (scripts/xvfb-session.sh, whose variables it takes: VELK_SCREEN, VELK_DESKTOP), in a copy of the
# shared prefix of its own, made in the session's temporary folder and gone with it.
# Programs on two X displays can share one prefix and its one wineserver (measured with Wine 8.0:
# the contract suite twice at once on two displays, and two programs on screens of two sizes,
# each seeing its own). The copy is for the tests' sake: what a test changes in its prefix (a
# handler for http addresses, files in drive_c) stays its own, and its wineserver can be ended
# with it without touching another test's programs. A copy takes well under a second.
# VELK_WINE_DPI sets the copy's display resolution (Windows' LogPixels: 192 is a 200 % display).
# Usage: wine-gui-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(realpath -m "$1")
shift
"$here/wine-run.sh" "$prefix" --prepare

if [ "${VELK_WINE_GUI_INSIDE:-0}" != 1 ]; then
  exec env VELK_WINE_GUI_INSIDE=1 "$here/xvfb-session.sh" "$0" "$prefix" "$@"
fi

# Inside the session: the copy, the program, and the copy's wineserver ended with it.
own="$TMPDIR/wine-prefix"
"$here/wine-run.sh" "$prefix" --copy "$own"
if [ -n "${VELK_WINE_DPI:-}" ]; then
  VELK_WINE_DISPLAY=1 "$here/wine-run.sh" "$own" reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$VELK_WINE_DPI" /f >/dev/null
fi
status=0
VELK_WINE_DISPLAY=1 "$here/wine-run.sh" "$own" "$@" || status=$?
WINEPREFIX="$own" "$(dirname "${VELK_WINE64:-/usr/lib/wine/wine64}")/wineserver" -k 2>/dev/null || true
exit "$status"
