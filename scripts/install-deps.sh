#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the launcher need; with the
# argument "bench", also what the benchmarks compare the launcher with (make bench).
# Only packages that are missing are installed, so a machine that has them all is left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libx11-dev libxi-dev libxtst-dev libxfixes-dev
  libgtest-dev libgmock-dev clang libclang-rt-14-dev libgnutls28-dev openssl
  xvfb xauth xdotool x11-utils imagemagick dbus-bin dbus-daemon
  openbox xfwm4 mutter picom xcompmgr weston xwayland
  fonts-noto-cjk fonts-dejavu-core
  desktop-file-utils appstream lintian librsvg2-bin libgtk-3-bin
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  g++-mingw-w64-x86-64-posix wine64
  nsis osslsigncode zip unzip
)
# Only `make bench` asks for these, so `make check` never installs a second browser.
bench_packages=(chromium curl libxdamage-dev libxext-dev)
if [ "${1:-}" = "bench" ]; then
  packages+=("${bench_packages[@]}")
fi

# The Windows build restores the WebView2 SDK from NuGet with the .NET SDK's dotnet, which no
# Debian package provides: the machines of this project and CI come with it on PATH. Without it
# only the Windows build stops (cmake/webview2_sdk.cmake), unless VELK_WEBVIEW2_SDK_DIR names an
# already-restored package; so this only says so.
if ! command -v dotnet >/dev/null 2>&1; then
  echo "install-deps: no dotnet on PATH; the Windows build needs the .NET SDK to restore the" \
    "WebView2 SDK, or VELK_WEBVIEW2_SDK_DIR naming a restored Microsoft.Web.WebView2 folder" >&2
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Installing is the one step that needs root. Everything else (the build, the tests, the demo)
# runs as the account that asked, so an account without sudo is told in one line what root must
# run, and then goes on as itself.
script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
as_root="as root, run: bash $script${1:+ $1}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing ${missing[*]}, and no sudo to install them; $as_root" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "Installing missing packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get update -q ||
  ! "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  if [ "$(id -u)" -ne 0 ]; then echo "install-deps: the packages were not installed; $as_root" >&2; fi
  exit 1
fi
