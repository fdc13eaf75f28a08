#!/usr/bin/env bash
# Runs the launcher from a deployment folder of its own: the executable and "game/" in the
# folder, the artwork as its working folder. With a display it runs there for a person to use;
# without one it runs under Xvfb and leaves a screenshot. Usage: run-demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
deploy="$build/demo-deployment"

rm -rf "$deploy"
mkdir -p "$deploy/game"
cp "$build/launcher/velk-launcher" "$deploy/"
cp "$source_dir"/artwork/{bg,close,mini,btcharge,btweb,btbbs,btservice,btnormal,btpress}.png "$deploy/"

if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--headless" ]; then
  echo "Running the launcher on $DISPLAY from $deploy (close it with its close button)." >&2
  cd "$deploy"
  exec ./velk-launcher
fi

screenshot="$build/demo-launcher.png"
echo "No display: running the launcher under Xvfb; the screenshot goes to $screenshot" >&2
export VELK_DEPLOY="$deploy" VELK_SCREENSHOT="$screenshot"
"$source_dir/scripts/xvfb-session.sh" bash -c '
  cd "$VELK_DEPLOY"
  ./velk-launcher & launcher=$!
  for _ in $(seq 100); do xdotool search --class VELK >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  import -window root "$VELK_SCREENSHOT"
  kill $launcher; wait $launcher 2>/dev/null || true'
echo "Screenshot of the launcher: $screenshot"
