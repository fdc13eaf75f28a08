#!/usr/bin/env bash
# Makes a Windows program the handler of http and https addresses in a Wine prefix, so that
# ShellExecuteW's "open" of a web address starts it with the address as its one argument. Under
# Wine, ShellExecuteW reads the classes of HKEY_CLASSES_ROOT (the prefix's
# HKLM\Software\Classes); the user's HKCU\Software\Classes is not consulted (Wine 8). A fresh
# prefix names winebrowser.exe there, which hands the address to xdg-open. Use it only on a
# test's own prefix (a copy), never on the one the other tests share.
# Usage: register-url-handler.sh PREFIX PROGRAM.exe   (PROGRAM as a Unix path; Wine's Z: drive)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 PREFIX PROGRAM.exe" >&2
  exit 2
fi
prefix=$1
program=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../../../scripts/wine-run.sh"
windows_path="Z:${program//\//\\}"
for scheme in http https; do
  "$run" "$prefix" reg add "HKCR\\$scheme\\shell\\open\\command" /ve \
    /d "\"$windows_path\" \"%1\"" /f >/dev/null
done
# Registry writes reach the prefix's files when its server ends; a test that copies or reads
# the prefix next sees them.
WINEPREFIX=$(realpath -m "$prefix") "$(dirname "${VELK_WINE64:-/usr/lib/wine/wine64}")/wineserver" -w
