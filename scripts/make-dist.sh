#!/usr/bin/env bash
# Packs the portable launcher folder for players into a tar.gz: the launcher, its engine
# module and its web process extension (in "web-process/", with the speech synthesis stand-ins
# in "web-process/speech/" when the build made them), its start script, the skin
# artwork, the icon in an icon theme's folders ("icons/hicolor/"), a deployment file with the
# given hosts, "game/" with its README, the players' README, the copyright file and the
# changelog. The archive holds one folder, velk-launcher-VERSION, so it unpacks cleanly.
# Usage: make-dist.sh --launcher FILE --engine-module FILE --web-process-extension FILE
#                     --version VERSION --output FILE.tar.gz
#                     --home HOST --payment HOST --login HOST --game HOST
#                     --copyright FILE --changelog FILE [--speech-stand-ins FOLDER]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
# The skin images' stems and the icon's sizes, as the skin layout names them.
. "$source_dir/artwork/skin_layout.conf"
skin=()
for entry in $SKIN_IMAGES; do skin+=("${entry#*:}"); done
read -ra icon_sizes <<<"$ICON_SIZES"

usage() {
  echo "usage: make-dist.sh --launcher FILE --engine-module FILE" \
    "--web-process-extension FILE --version VERSION --output FILE.tar.gz" \
    "--home HOST --payment HOST --login HOST --game HOST" \
    "--copyright FILE --changelog FILE [--speech-stand-ins FOLDER]" >&2
  exit 2
}

launcher="" module="" extension="" version="" output="" home="" payment="" login="" game=""
copyright="" changelog="" speech=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --launcher) launcher=$2 ;;
    --engine-module) module=$2 ;;
    --web-process-extension) extension=$2 ;;
    --version) version=$2 ;;
    --output) output=$2 ;;
    --home) home=$2 ;;
    --payment) payment=$2 ;;
    --login) login=$2 ;;
    --game) game=$2 ;;
    --copyright) copyright=$2 ;;
    --changelog) changelog=$2 ;;
    --speech-stand-ins) speech=$2 ;;
    *) usage ;;
  esac
  shift 2
done
for value in "$launcher" "$module" "$extension" "$version" "$output" "$home" "$payment" "$login" \
  "$game" "$copyright" "$changelog"; do
  [ -n "$value" ] || usage
done
[ -x "$launcher" ] || { echo "make-dist: no launcher executable at $launcher" >&2; exit 1; }
[ -f "$module" ] || { echo "make-dist: no engine module at $module" >&2; exit 1; }
[ -f "$extension" ] || { echo "make-dist: no web process extension at $extension" >&2; exit 1; }
[ -f "$copyright" ] || { echo "make-dist: no copyright file at $copyright" >&2; exit 1; }
[ -f "$changelog" ] || { echo "make-dist: no changelog at $changelog" >&2; exit 1; }
[ -z "$speech" ] || [ -d "$speech" ] ||
  { echo "make-dist: no speech synthesis stand-ins at $speech" >&2; exit 1; }
# The version names the archive's folder, and the hosts become lines of the deployment file, so
# neither may carry a separator, a space or a line break.
[[ "$version" =~ ^[A-Za-z0-9.+~-]+$ ]] || { echo "make-dist: bad version '$version'" >&2; exit 1; }
host_pattern='^[][A-Za-z0-9.:-]+$'
for host in "$home" "$payment" "$login" "$game"; do
  [[ "$host" =~ $host_pattern ]] || { echo "make-dist: bad host '$host'" >&2; exit 1; }
done

staging=$(mktemp -d "${TMPDIR:-/tmp}/velk-dist.XXXXXX")
trap 'rm -rf "$staging"' EXIT
top="velk-launcher-$version"
folder="$staging/$top"
mkdir -p "$folder/game" "$folder/web-process"

install -m 755 "$launcher" "$folder/velk-launcher"
# The launcher loads its engine module from its own folder, under the name it was built with.
module_name=$(basename "$module")
install -m 755 "$module" "$folder/$module_name"
# WebKit loads every module of "web-process/" into its web processes; it holds the extension alone.
extension_file="web-process/$(basename "$extension")"
install -m 755 "$extension" "$folder/$extension_file"
# The speech synthesis stand-ins, each under the name of the flite library it stands in for.
speech_files=()
if [ -n "$speech" ]; then
  mkdir -p "$folder/web-process/speech"
  for file in "$speech"/libflite*.so.*; do
    install -m 644 "$file" "$folder/web-process/speech/$(basename "$file")"
    speech_files+=("$folder/web-process/speech/$(basename "$file")")
  done
fi
# Players need no debugging information; it is most of the executable's size.
if command -v strip >/dev/null; then
  strip --strip-unneeded "$folder/velk-launcher" "$folder/$module_name" "$folder/$extension_file" \
    "${speech_files[@]}"
fi
install -m 755 "$source_dir/dist/bundle/start.sh" "$folder/start.sh"
for name in "${skin[@]}"; do
  install -m 644 "$source_dir/artwork/$name.png" "$folder/$name.png"
  # The skin images' double-density forms, for screens of display scale 2.
  if [ -f "$source_dir/artwork/$name$DENSE_SUFFIX.png" ]; then
    install -m 644 "$source_dir/artwork/$name$DENSE_SUFFIX.png" "$folder/$name$DENSE_SUFFIX.png"
  fi
done
# The same icon files and names as the package installs below /usr/share/icons, so the folder can
# be copied into ~/.local/share/icons as it is.
for size in "${icon_sizes[@]}"; do
  install -D -m 644 "$source_dir/artwork/$ICON_STEM-$size.png" \
    "$folder/icons/hicolor/${size}x${size}/apps/velk-launcher.png"
done
install -D -m 644 "$source_dir/artwork/$ICON_STEM.svg" \
  "$folder/icons/hicolor/scalable/apps/velk-launcher.svg"
install -m 644 "$source_dir/dist/bundle/README.txt" "$folder/README.txt"
install -m 644 "$copyright" "$folder/COPYRIGHT.txt"
install -m 644 "$changelog" "$folder/CHANGELOG.txt"
install -m 644 "$source_dir/dist/game/README.txt" "$folder/game/README.txt"
sed -e "s/@HOME_HOST@/$home/" -e "s/@PAYMENT_HOST@/$payment/" \
  -e "s/@LOGIN_HOST@/$login/" -e "s/@GAME_HOST@/$game/" \
  "$source_dir/dist/bundle/deployment.ini.in" >"$folder/deployment.ini"
chmod 644 "$folder/deployment.ini"

# Owner, order and gzip header are fixed, so the same inputs give the same archive; the time
# stamps are SOURCE_DATE_EPOCH's when it is set.
mtime=()
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then mtime=(--mtime="@$SOURCE_DATE_EPOCH"); fi
mkdir -p "$(dirname "$output")"
tar --sort=name --owner=0 --group=0 --numeric-owner "${mtime[@]}" -C "$staging" -cf - "$top" |
  gzip -n -9 >"$output.partial"
mv "$output.partial" "$output"
echo "make-dist: $output" >&2
