#!/usr/bin/env bash
# The tests of what a publisher ships for Windows, on the built zip and installer.
#   files: the zip holds the portable folder and nothing else; the executable, the engine module
#     and the installer carry valid signatures of the build's certificate (and a changed byte
#     breaks them) and the project's version information.
#   install (in an X session of its own, scripts/xvfb-session.sh): in a fresh copy of the prefix,
#     a silent install puts the files, shortcuts and registry entries in place; the installed
#     launcher shows its skin and tells the player that the WebView2 Runtime is missing, keeping
#     its cache and log in the local application data; a second silent install upgrades in place;
#     the silent uninstall leaves nothing of ours but the player's cache and log, and what others
#     put in the folder.
# Usage: dist_test.sh files|install --zip FILE --installer FILE --authority FILE --probe FILE
#          --prefix DIR --version VERSION --version-quad A.B.C.D --publisher NAME
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../../scripts" && pwd)
mode=$1
shift
declare -A option=()
while [ $# -ge 2 ]; do
  option[${1#--}]=$2
  shift 2
done
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# check WHAT COMMAND...: what the command printed is shown when it fails.
check() {
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    echo "ok: $what"
  else
    fail "$what"
    cat "$work/check.out" >&2
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-dist-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A folder name with a space and Chinese, as players' folders have.
portable="$work/我的 游戏"
mkdir -p "$portable"
(cd "$portable" && unzip -q "${option[zip]}")
top="$portable/velk-launcher-${option[version]}"

# What the portable folder holds, relative names sorted.
listing() { (cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort); }

expected_files() {
  . "$here/../../../artwork/skin_layout.conf"
  {
    for entry in $SKIN_IMAGES; do
      echo "${entry#*:}.png"
      echo "${entry#*:}$DENSE_SUFFIX.png"
    done
    printf '%s\n' CHANGELOG.txt COPYRIGHT.txt WebView2Loader.dll deployment.ini game \
      game/README.txt velk-engine-webview2.dll velk-launcher.exe
  } | LC_ALL=C sort
}

if [ "$mode" = files ]; then
  check "the zip holds one folder, velk-launcher-${option[version]}" \
    test "$(ls "$portable")" = "velk-launcher-${option[version]}"
  check "the portable folder holds exactly its files" \
    diff <(expected_files) <(listing "$top")
  for file in "$top/velk-launcher.exe" "$top/velk-engine-webview2.dll" "${option[installer]}"; do
    check "$(basename "$file") is signed by the build's certificate" \
      osslsigncode verify -CAfile "${option[authority]}" -in "$file"
  done
  # A signature that any file passes would check nothing: one changed byte must break it.
  cp "$top/velk-launcher.exe" "$work/changed.exe"
  printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc status=none
  check "a changed executable fails the check" \
    bash -c '! osslsigncode verify -CAfile "$1" -in "$2" >/dev/null 2>&1' _ \
    "${option[authority]}" "$work/changed.exe"
  for file in "$top/velk-launcher.exe" "$top/velk-engine-webview2.dll" "${option[installer]}"; do
    info=$("$scripts/wine-run.sh" "${option[prefix]}" "${option[probe]}" "Z:${file//\//\\}" | tr -d '\r') ||
      { fail "$(basename "$file") carries no version information"; continue; }
    name=$(basename "$file")
    check "$name's fixed versions are ${option[version-quad]}" \
      grep -qxF "fixed ${option[version-quad]} ${option[version-quad]}" <<<"$info"
    check "$name's product is Velkaran" grep -qxF "ProductName Velkaran" <<<"$info"
    check "$name's product version is ${option[version]}" \
      grep -qxF "ProductVersion ${option[version]}" <<<"$info"
    check "$name's company is the publisher" \
      grep -qxF "CompanyName ${option[publisher]}" <<<"$info"
  done
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi

[ "$mode" = install ] || { echo "usage: dist_test.sh files|install ..." >&2; exit 2; }
# A fresh copy of the prepared prefix, and its wineserver ended with the test.
"$scripts/wine-run.sh" "${option[prefix]}" --prepare
prefix="$work/wine-prefix"
cp -a "${option[prefix]}" "$prefix"
trap 'WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wine() { VELK_WINE_DISPLAY=1 "$scripts/wine-run.sh" "$prefix" "$@"; }
settle() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w; }
user=${USER:-$(id -un)}
profile="$prefix/drive_c/users/$user"
local_data="$profile/AppData/Local"
folder="$local_data/Programs/Velkaran"
folder_windows="C:\\users\\$user\\AppData\\Local\\Programs\\Velkaran"
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velkaran.lnk"
desktop="$profile/Desktop/Velkaran.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velkaran'
installed_files() {
  { expected_files; printf '%s\n' installed-system-wide uninstall.exe; } | LC_ALL=C sort
}
# The value of one registry value of our key, as reg.exe prints it.
registry_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p" || true
}
# A shortcut names its target and its icon in UTF-16.
names_launcher() {
  python3 - "$1" "$folder_windows\\velk-launcher.exe" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if sys.argv[2].lower().encode("utf-16-le") in data.lower() else 1)
PY
}
same_files_as_zip() {
  local file
  while read -r file; do
    [ -d "$top/$file" ] || cmp -s "$top/$file" "$folder/$file" || return 1
  done < <(expected_files)
}

# The launcher's start and the message telling the player that the runtime is missing: the skin
# shows, and a window it owns other than the browser's host comes over it.
wait_for_skin_and_message() {
  local log=$1 window
  skin="" told=0
  for _ in $(seq 150); do
    skin=$(xdotool search --name '^Velkaran$' 2>/dev/null | head -1 || true)
    [ -z "$skin" ] || break
    sleep 0.2
  done
  [ -n "$skin" ] || return 0
  for _ in $(seq 150); do
    if grep -qs "no WebView2 Runtime is installed" "$log"; then
      for window in $(xdotool search --class velk-launcher.exe 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" != ZiVoz ] || continue
        if xprop -id "$window" WM_TRANSIENT_FOR 2>/dev/null |
          grep -q "window id # $(printf '0x%x' "$skin")"; then
          told=1
        fi
      done
    fi
    [ "$told" -eq 0 ] || break
    sleep 0.2
  done
}
log="$local_data/velk-launcher/launcher.log"

# The portable folder, unpacked in a folder of the player's: its cache beside it.
(cd "$top" && wine "Z:${top//\//\\}\\velk-launcher.exe" >"$work/portable.out" 2>&1 &)
wait_for_skin_and_message "$log"
check "the portable launcher shows its skin" test -n "$skin"
check "it tells the player that the WebView2 Runtime is missing" test "$told" -eq 1
check "its engine cache is beside it" test -d "$top/cef/cache"
check "... and not in the local application data" test ! -e "$local_data/velk-launcher/cef"
WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
settle

wine "${option[installer]}" /S
settle
check "the install puts exactly the launcher's files in its folder" \
  diff <(installed_files) <(listing "$folder")
check "the installed files are the portable folder's" same_files_as_zip
check "the uninstaller is signed" \
  osslsigncode verify -CAfile "${option[authority]}" -in "$folder/uninstall.exe"
check "the Start menu's shortcut starts the launcher" names_launcher "$start_menu"
check "the desktop's shortcut starts the launcher" names_launcher "$desktop"
# reg.exe prints text in the console's code page; the prefix's own file holds it whole.
registry_file_value() {
  python3 - "$prefix/user.reg" "$1" <<'PY'
import re, sys
section = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Velkaran]"
inside = False
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    if line.startswith("["):
        inside = line.startswith(section)
    elif inside and line.startswith('"%s"="' % sys.argv[2]):
        value = line.rstrip("\n")[len(sys.argv[2]) + 4:-1]
        print(re.sub(r"\\x([0-9a-fA-F]{1,4})", lambda m: chr(int(m.group(1), 16)), value))
PY
}
check "the uninstaller is registered by name" \
  test "$(registry_file_value DisplayName)" = "Velkaran 游戏启动器"
check "... with the version" test "$(registry_value DisplayVersion)" = "${option[version]}"
check "... the publisher" test "$(registry_value Publisher)" = "${option[publisher]}"
check "... the icon" test "$(registry_value DisplayIcon)" = "$folder_windows\\velk-launcher.exe,0"
check "... the commands" test "$(registry_value UninstallString)" = "\"$folder_windows\\uninstall.exe\""
check "... the silent one" \
  test "$(registry_value QuietUninstallString)" = "\"$folder_windows\\uninstall.exe\" /S"
size=$(registry_value EstimatedSize)
actual_kib=$(du -sk --apparent-size "$folder" | cut -f1)
check "... and the size ($size KiB, $actual_kib on disk)" \
  test "$((size))" -ge "$((actual_kib / 2))" -a "$((size))" -le "$((actual_kib * 2))"

# The installed launcher, started as its shortcut starts it, in its folder, with the portable
# run's log set aside.
mv "$log" "$log.portable"
(cd "$folder" && wine "$folder_windows\\velk-launcher.exe" >"$work/launcher.out" 2>&1 &)
wait_for_skin_and_message "$log"
check "the installed launcher shows its skin" test -n "$skin"
check "it tells the player that the WebView2 Runtime is missing" test "$told" -eq 1
check "its engine cache is in the local application data" test -d "$local_data/velk-launcher/cef/cache"
check "its log is in the local application data" test -s "$log"
check "it writes nothing below its folder" diff <(installed_files) <(listing "$folder")
WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true

# A second install over the first, with a damaged executable and the publisher's game client.
: >"$folder/velk-launcher.exe"
printf 'game' >"$folder/game/cefsimple.exe"
wine "${option[installer]}" /S
settle
check "a second install upgrades the folder in place" \
  diff <({ installed_files; echo game/cefsimple.exe; } | LC_ALL=C sort) <(listing "$folder")
check "... with the current files" same_files_as_zip
check "... and one registration" test "$(registry_value DisplayVersion)" = "${option[version]}"
check "... and no other folder" test "$(ls "$local_data/Programs")" = Velkaran

# The silent uninstall, as the registration says: what others put in the folder stays.
wine "$folder_windows\\uninstall.exe" /S
settle
check "the uninstall keeps the game client that it did not install" \
  test "$(listing "$folder" | tr '\n' ' ')" = "game game/cefsimple.exe "
rm -r "$folder"
wine "${option[installer]}" /S
settle
wine "$folder_windows\\uninstall.exe" /S
settle
check "the uninstall leaves no folder of ours" test ! -e "$folder"
check "... no Start menu shortcut" test ! -e "$start_menu"
check "... no desktop shortcut" test ! -e "$desktop"
check "... no registry key" bash -c '! "$@" >/dev/null 2>&1' _ \
  env VELK_WINE_DISPLAY=1 "$scripts/wine-run.sh" "$prefix" reg query "$key"
check "... and keeps the player's cache and log" \
  test -d "$local_data/velk-launcher/cef/cache" -a -s "$log"
[ "$failures" -eq 0 ]
