#!/usr/bin/env bash
# The tests of what a publisher ships for Windows, on the built zip and installer.
#   files: the zip holds the portable folder and nothing else; the executable, the engine module
#     and the installer carry valid signatures of the build's certificate (and a changed byte
#     breaks them) and the project's version information.
#   install (in an X session of its own, scripts/xvfb-session.sh): in a fresh copy of the prefix,
#     a silent install beside a portable launcher puts the files, shortcuts and registry entries
#     in place; the installed launcher shows its skin and tells the player that the WebView2
#     Runtime is missing, keeping its cache and log in the local application data; while it runs,
#     a silent install and a silent uninstall end with status 2 and change nothing, and the
#     uninstaller's pages ask the player to close it and uninstall on Retry once it has ended;
#     then a silent install, and another over a damaged executable, which upgrades in place; the silent uninstall leaves nothing of ours
#     but the player's cache and log, and what others put in the folder.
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
"$scripts/wine-run.sh" "${option[prefix]}" --copy "$prefix"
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

# start_launcher FOLDER PROGRAM OUTPUT: starts the launcher in FOLDER, as its shortcut does;
# launcher_pid is the process that runs it, and ends with it.
start_launcher() {
  (cd "$1" && VELK_WINE_DISPLAY=1 exec "$scripts/wine-run.sh" "$prefix" "$2") >"$3" 2>&1 &
  launcher_pid=$!
}
# Ends the launcher, as the player closing it would, and waits until its process has gone. The
# wineserver stays and ends by itself once the prefix's programs have ended (settle), so what was
# written to the registry reaches the prefix's files, which a wineserver ended with -k may not
# save; only a launcher that outlives taskkill ends with it.
stop_launcher() {
  wine taskkill /f /im velk-launcher.exe >/dev/null 2>&1 || true
  local limit=$((SECONDS + 60))
  while kill -0 "$launcher_pid" 2>/dev/null && [ "$SECONDS" -lt "$limit" ]; do sleep 0.2; done
  if kill -0 "$launcher_pid" 2>/dev/null; then
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  wait "$launcher_pid" 2>/dev/null || true
}
end_launcher() {
  stop_launcher
  settle
}
# wait_while_running PID SECONDS COMMAND...: true as soon as COMMAND succeeds, asked every 0.2 s;
# false once SECONDS have passed or process PID has ended. On a quiet machine the launcher shows
# its skin and message within seconds, but under load, beside other Wine programs on two cores,
# its first start in a fresh prefix takes several times as long (a whole run of this test took
# 113 s against 33 s on a quiet machine); the limit costs a quiet machine nothing, since the wait
# ends when the window is there.
wait_while_running() {
  local pid=$1 limit=$((SECONDS + $2))
  shift 2
  until "$@"; do
    if [ "$SECONDS" -ge "$limit" ] || ! kill -0 "$pid" 2>/dev/null; then
      "$@"
      return
    fi
    sleep 0.2
  done
}
wait_for_launcher() { wait_while_running "$launcher_pid" "$@"; }
# The windows named as the launcher's title: the skin, and the message too, which carries the
# same title and comes within a tenth of a second of the skin. Which comes first in a search is
# the X server's order, so the skin is never taken as the first of them: the message is the one
# that another of them owns.
skin_windows() { xdotool search --name '^Velkaran$' 2>/dev/null || true; }
skin_shows() { [ -n "$(skin_windows)" ]; }
# The message telling the player that the runtime is missing: the log's line, and a window of
# the launcher's other than the browser's host, owned by the skin.
message_shows() {
  grep -qs "no WebView2 Runtime is installed" "$log" || return 1
  local skins window owner skin
  skins=$(skin_windows)
  for window in $(xdotool search --class velk-launcher.exe 2>/dev/null); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" != ZiVoz ] || continue
    owner=$(xprop -id "$window" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$owner" ] || continue
    for skin in $skins; do
      [ "$((owner))" -ne "$skin" ] || return 0
    done
  done
  return 1
}
# Both, in turn: skin and told are 1 for what showed.
wait_for_skin_and_message() {
  skin=0 told=0
  if wait_for_launcher 150 skin_shows; then
    skin=1
    if wait_for_launcher 150 message_shows; then told=1; fi
  fi
}
log="$local_data/velk-launcher/launcher.log"

# The portable folder, unpacked in a folder of the player's: its cache beside it.
start_launcher "$top" "Z:${top//\//\\}\\velk-launcher.exe" "$work/portable.out"
wait_for_skin_and_message
check "the portable launcher shows its skin" test "$skin" -eq 1
check "it tells the player that the WebView2 Runtime is missing" test "$told" -eq 1
check "its engine cache is beside it" test -d "$top/cef/cache"
check "... and not in the local application data" test ! -e "$local_data/velk-launcher/cef"

# The first install, while the portable launcher runs, into a folder that is there already (as
# one a player chooses may be), so that the installer looks at what runs: a launcher of another
# folder is no launcher of the install's.
mkdir -p "$folder"
status=0
wine "${option[installer]}" /S || status=$?
check "an install beside a launcher run from another folder succeeds (status $status)" \
  test "$status" -eq 0
check "... and leaves that launcher running" kill -0 "$launcher_pid"
end_launcher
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
start_launcher "$folder" "$folder_windows\\velk-launcher.exe" "$work/launcher.out"
wait_for_skin_and_message
check "the installed launcher shows its skin" test "$skin" -eq 1
check "it tells the player that the WebView2 Runtime is missing" test "$told" -eq 1
check "its engine cache is in the local application data" test -d "$local_data/velk-launcher/cef/cache"
check "its log is in the local application data" test -s "$log"
check "it writes nothing below its folder" diff <(installed_files) <(listing "$folder")

# While the installed launcher runs, neither the installer nor the uninstaller changes anything:
# each ends with status 2, silently, and leaves the launcher running. What it would have touched:
# every file of the folder (content, and the change time that any rewrite moves), the shortcuts
# and the registration.
install_state() {
  (cd "$folder" && find . -mindepth 1 -printf '%P %y %s %C@\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort)
  find "$start_menu" "$desktop" -printf '%p %s %C@\n'
  wine reg query "$key" 2>&1 | tr -d '\r'
}
before=$(install_state)
unchanged() { diff <(echo "$before") <(echo "$(install_state)"); }
# The folder named as a player may type it, in capitals: Windows' names ignore case, and so must
# the installer's look.
status=0
wine "${option[installer]}" /S "/D=${folder_windows^^}" || status=$?
check "an install over the running launcher is refused (status $status)" test "$status" -eq 2
check "... and changes nothing" unchanged
# The uninstaller that the registration starts copies itself away and ends at once, whatever its
# copy does; a copy given the folder (NSIS's _?=) runs in place and ends with the uninstall's
# status.
cp "$folder/uninstall.exe" "$work/uninstall-copy.exe"
status=0
wine "Z:${work//\//\\}\\uninstall-copy.exe" /S "_?=$folder_windows" || status=$?
check "an uninstall under the running launcher is refused (status $status)" test "$status" -eq 2
check "... and changes nothing" unchanged
check "... and the launcher runs on" bash -c 'kill -0 "$1" && [ -n "$(xdotool search --name "^Velkaran\$")" ]' \
  _ "$launcher_pid"

# The player's way through the uninstaller: its confirmation page, its question while the
# launcher runs (nothing changes while it asks), and Retry once the player has closed the
# launcher, after which it uninstalls, and its last page. Return goes to the newest window, which
# has the focus, and presses its default button (uninstall, Retry, close). The first is pressed
# again until the question shows, since the page may take the key before it is ready; a Retry
# too many while the launcher runs only asks again.
uninstaller_windows() { xdotool search --name '^Velkaran 卸载' 2>/dev/null || true; }
uninstaller_shows() { [ -n "$(uninstaller_windows)" ]; }
# The question is the uninstaller's window that another of its windows owns.
question_shows() {
  local window
  for window in $(uninstaller_windows); do
    xprop -id "$window" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id #' && return 0
  done
  return 1
}
uninstaller_ended() { ! kill -0 "$uninstaller_pid" 2>/dev/null; }
press_return() { xdotool key --clearmodifiers Return 2>/dev/null || true; }
# press_return_until SECONDS COMMAND...: Return every second until COMMAND succeeds, for at most
# SECONDS and while the uninstaller runs.
press_return_until() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$limit" ] || uninstaller_ended; then
      "$@"
      return
    fi
    press_return
    sleep 1
  done
}
(VELK_WINE_DISPLAY=1 exec "$scripts/wine-run.sh" "$prefix" "Z:${work//\//\\}\\uninstall-copy.exe" \
  "_?=$folder_windows") >"$work/uninstall.out" 2>&1 &
uninstaller_pid=$!
asked=0
if wait_while_running "$uninstaller_pid" 150 uninstaller_shows &&
  press_return_until 150 question_shows; then
  asked=1
fi
check "the uninstaller asks the player to close the running launcher" test "$asked" -eq 1
check "... and changes nothing while it asks" unchanged
stop_launcher
press_return
folder_gone() { [ ! -e "$folder" ]; }
wait_while_running "$uninstaller_pid" 150 folder_gone || true
press_return_until 60 uninstaller_ended || true
if ! uninstaller_ended; then
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
fi
status=0
wait "$uninstaller_pid" || status=$?
check "... and uninstalls on Retry once the launcher has ended (status $status)" \
  test "$status" -eq 0 -a ! -e "$folder"
settle

# With the launcher ended, the install goes ahead; then a second install over the first, with a
# damaged executable and the publisher's game client.
status=0
wine "${option[installer]}" /S || status=$?
check "an install after the launcher has ended succeeds (status $status)" test "$status" -eq 0
settle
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
