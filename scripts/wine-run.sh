#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64 for CTest, in the given Wine prefix,
# which is made the first time (wineboot, 5-30 s) and kept. Wine stays quiet, asks for neither
# its .NET nor its HTML add-on (nothing may be downloaded), makes no menu entries or file
# associations in the user's desktop, and sees no X display: the unit tests open no window.
# With VELK_WINE_DISPLAY=1 it keeps DISPLAY, for a program that shows windows on a private X
# server (scripts/wine-gui-run.sh sets it, never a user's own display).
# Usage: wine-run.sh PREFIX --prepare | wine-run.sh PREFIX --copy DEST |
#        wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$(realpath -m "$1")
shift
wine=${VELK_WINE64:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "wine-run: $wine is missing; scripts/install-deps.sh installs wine64" >&2
  exit 1
fi
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "${VELK_WINE_DISPLAY:-0}" != 1 ]; then unset DISPLAY; fi
unset WAYLAND_DISPLAY

# One process makes the prefix while any other waits on the lock; the mark is written last, so
# a prefix that was cut short is made again. Beside it, PREFIX.template is the same prefix as
# wineboot left it, which no program ever runs in: tests that want a prefix of their own copy
# that one (--copy), because the shared prefix changes under a copy while other tests run in it
# (their temporary files come and go in drive_c), and cp fails on a file that vanished.
mkdir -p "$(dirname "$prefix")"
{
  flock 9
  if [ ! -e "$prefix/.velk-prefix-ready" ] || [ ! -e "$prefix.template/.velk-prefix-ready" ]; then
    rm -rf "$prefix" "$prefix.template" "$prefix.template.part"
    "$wine" wineboot -i >/dev/null 2>&1
    "${wine%/*}/wineserver" -w
    touch "$prefix/.velk-prefix-ready"
    cp -a "$prefix" "$prefix.template.part"
    mv "$prefix.template.part" "$prefix.template"
  fi
} 9>"$prefix.lock"

if [ "${1:-}" = --prepare ]; then exit 0; fi
if [ "${1:-}" = --copy ]; then
  [ -n "${2:-}" ] || { echo "wine-run: --copy needs a destination" >&2; exit 2; }
  rm -rf "$2"
  exec cp -a "$prefix.template" "$2"
fi
exec "$wine" "$@"
