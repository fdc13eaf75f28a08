#!/usr/bin/env bash
# Packs what a publisher ships for Windows from the build's launcher folder: the portable folder
# as a zip (one folder, velk-launcher-VERSION, so it unpacks cleanly) and the per-user installer
# made by makensis from dist/windows/installer.nsi. The executable and the engine module are
# stripped and Authenticode-signed before either is packed; the installer and its uninstaller are
# signed too. The portable folder holds: the executable, the engine module, WebView2Loader.dll,
# the skin artwork, deployment.ini, game\ with its README, COPYRIGHT.txt and CHANGELOG.txt. The
# installer installs the same files and the install marker, which makes the launcher keep its
# engine cache in the player's local application data rather than below its own folder.
# Usage: make-windows-dist.sh --launcher-folder DIR --version VERSION --version-quad A.B.C.D
#          --publisher NAME --copyright FILE --changelog FILE --icon FILE.ico --strip PROGRAM
#          --zip PROGRAM --makensis PROGRAM --osslsigncode PROGRAM --certificate FILE --key FILE
#          [--password-file FILE] [--timestamp URL] --output-zip FILE --output-installer FILE
set -euo pipefail

# Signs FILE in place: sign_file OSSLSIGNCODE CERTIFICATE KEY PASSWORD-FILE TIMESTAMP-URL FILE,
# with an empty PASSWORD-FILE or TIMESTAMP-URL for none.
sign_file() {
  local arguments=(sign -certs "$2" -key "$3" -h sha256 -n "Velkaran" -in "$6" -out "$6.signed")
  [ -z "$4" ] || arguments+=(-readpass "$4")
  [ -z "$5" ] || arguments+=(-ts "$5")
  "$1" "${arguments[@]}" >/dev/null
  mv "$6.signed" "$6"
}
# makensis signs the uninstaller it writes through this form (!uninstfinalize).
if [ "${1:-}" = --sign-only ] && [ $# -eq 7 ]; then
  shift
  sign_file "$@"
  exit 0
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
. "$source_dir/artwork/skin_layout.conf"

usage() {
  sed -n 's/^# Usage: //p; s/^#          //p' "$0" >&2
  exit 2
}

declare -A option=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --launcher-folder | --version | --version-quad | --publisher | --copyright | --changelog | \
      --icon | --strip | --zip | --makensis | --osslsigncode | --certificate | --key | \
      --password-file | --timestamp | --output-zip | --output-installer)
      option[${1#--}]=$2 ;;
    *) usage ;;
  esac
  shift 2
done
for name in launcher-folder version version-quad publisher copyright changelog icon strip zip \
  makensis osslsigncode certificate key output-zip output-installer; do
  [ -n "${option[$name]:-}" ] || usage
done
folder=${option[launcher-folder]}
version=${option[version]}
# The version names the folder and the files, and reaches the installer's script as a define.
[[ "$version" =~ ^[A-Za-z0-9.+~-]+$ ]] || { echo "make-windows-dist: bad version '$version'" >&2; exit 1; }
[[ "${option[version-quad]}" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "make-windows-dist: bad version '${option[version-quad]}'" >&2; exit 1; }
# The publisher reaches the installer's script as a define, inside quotes.
[[ "${option[publisher]}" != *[\"\$\`\\]* ]] ||
  { echo "make-windows-dist: the publisher's name holds a quote, \$, \` or \\" >&2; exit 1; }
for file in velk-launcher.exe velk-engine-webview2.dll WebView2Loader.dll deployment.ini \
  game/README.txt; do
  [ -f "$folder/$file" ] || { echo "make-windows-dist: no $file in $folder" >&2; exit 1; }
done

staging=$(mktemp -d "${TMPDIR:-/tmp}/velk-windows-dist.XXXXXX")
trap 'rm -rf "$staging"' EXIT
top="velk-launcher-$version"
stage="$staging/$top"
mkdir -p "$stage/game"

sign() {
  sign_file "${option[osslsigncode]}" "${option[certificate]}" "${option[key]}" \
    "${option[password-file]:-}" "${option[timestamp]:-}" "$1"
}

# Players need no debugging information; it is most of the executable's size. Signing comes
# after, as any change to the file breaks the signature.
for file in velk-launcher.exe velk-engine-webview2.dll; do
  "${option[strip]}" --strip-debug -o "$stage/$file" "$folder/$file"
  sign "$stage/$file"
done
# WebView2's loader is Microsoft's, signed by Microsoft: it goes as it came.
install -m 644 "$folder/WebView2Loader.dll" "$stage/WebView2Loader.dll"
for entry in $SKIN_IMAGES; do
  name=${entry#*:}
  install -m 644 "$source_dir/artwork/$name.png" "$stage/$name.png"
  if [ -f "$source_dir/artwork/$name$DENSE_SUFFIX.png" ]; then
    install -m 644 "$source_dir/artwork/$name$DENSE_SUFFIX.png" "$stage/$name$DENSE_SUFFIX.png"
  fi
done
install -m 644 "$folder/deployment.ini" "$stage/deployment.ini"
install -m 644 "$folder/game/README.txt" "$stage/game/README.txt"
install -m 644 "${option[copyright]}" "$stage/COPYRIGHT.txt"
install -m 644 "${option[changelog]}" "$stage/CHANGELOG.txt"

# The zip: the same inputs give the same archive (names sorted, times SOURCE_DATE_EPOCH's when
# it is set, no Unix owners).
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi
zip_output=$(realpath -m "${option[output-zip]}")
mkdir -p "$(dirname "$zip_output")"
rm -f "$zip_output.partial"
(cd "$staging" && find "$top" -print | LC_ALL=C sort |
  "${option[zip]}" -q -X -9 -D "$zip_output.partial" -@)
mv "$zip_output.partial" "$zip_output"
echo "make-windows-dist: $zip_output" >&2

# The installer: the staged folder and the install marker. makensis signs the uninstaller it
# writes through !uninstfinalize, with the same certificate, by this script's --sign-file form.
installer_output=$(realpath -m "${option[output-installer]}")
mkdir -p "$(dirname "$installer_output")"
install -m 644 "$source_dir/dist/package/installed-system-wide" "$staging/installed-system-wide"
# The installer's file list and the uninstaller's, from the staged folder: the uninstaller removes
# exactly what was installed, and a folder only once it is empty, so whatever the player or the
# publisher put there (the game client in game\, a folder chosen for the install that held other
# things) stays.
{
  (cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort) |
    while read -r path; do echo "CreateDirectory \"\$INSTDIR\\${path//\//\\}\""; done
  (cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort) |
    while read -r path; do echo "File \"/oname=\$INSTDIR\\${path//\//\\}\" \"$stage/$path\""; done
} >"$staging/install-files.nsh"
{
  (cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort) |
    while read -r path; do echo "Delete \"\$INSTDIR\\${path//\//\\}\""; done
  (cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r) |
    while read -r path; do echo "RMDir \"\$INSTDIR\\${path//\//\\}\""; done
} >"$staging/uninstall-files.nsh"
{
  echo '#!/usr/bin/env bash'
  printf 'exec bash %q --sign-only %q %q %q %q %q "$1"\n' "$0" "${option[osslsigncode]}" \
    "${option[certificate]}" "${option[key]}" "${option[password-file]:-}" "${option[timestamp]:-}"
} >"$staging/sign-uninstaller.sh"
"${option[makensis]}" -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DVERSION_QUAD=${option[version-quad]}" \
  "-DPUBLISHER=${option[publisher]}" "-DSTAGE=$stage" "-DMARKER=$staging/installed-system-wide" \
  "-DICON=${option[icon]}" "-DOUTPUT=$installer_output.partial" \
  "-DSIGN_SCRIPT=$staging/sign-uninstaller.sh" "-DFILES=$staging/install-files.nsh" \
  "-DUNINSTALL_FILES=$staging/uninstall-files.nsh" \
  "$source_dir/dist/windows/installer.nsi" >&2
sign "$installer_output.partial"
mv "$installer_output.partial" "$installer_output"
echo "make-windows-dist: $installer_output" >&2
