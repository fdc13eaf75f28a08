#!/usr/bin/env bash
# Runs the launcher against the bundled demo deployment: the demo server on 127.0.0.1, and a
# deployment folder with the executable, "game/" holding the demo game client, deployment.ini
# naming the server, and the artwork as the working folder. With a display the person logs in
# (account "demo", password "velk2026"); without one it runs under Xvfb, logs in by typing into
# the form as a user would, prints the hand-off and leaves screenshots.
# With --screenshot FILE it only makes the software centres' screenshot: always under Xvfb, on a
# screen of the skin's size, it waits for the login page and writes FILE.
# With --serve it prepares the deployment folder and runs only the demo server, until Ctrl+C, so
# that the launcher can be started from that folder by hand (with switches, under a debugger):
# the folder's deployment.ini names this server, which is gone once the script ends.
# Usage: run-demo.sh BUILD_DIR [--screenshot FILE | --serve]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: run-demo.sh BUILD_DIR [--screenshot FILE | --serve]"
screenshot=""
serve=""
case "${2:-}" in
  "") ;;
  --screenshot)
    [ -n "${3:-}" ] || { echo "$usage" >&2; exit 2; }
    mkdir -p "$(dirname "$3")"
    screenshot="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
    ;;
  --serve) serve=yes ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
deploy="$build/demo-deployment"
# The screenshot is made during builds, which must not disturb a demo that runs meanwhile.
[ -z "$screenshot" ] || deploy="$build/screenshot-deployment"

rm -rf "$deploy"
mkdir -p "$deploy/game"
cp "$build/launcher/velk-launcher" "$build/launcher/velk-engine-webkit.so" "$deploy/"
cp -r "$build/launcher/web-process" "$deploy/"
cp "$build/demo/game/cefsimple" "$deploy/game/"
# The skin images and their double-density forms, as the skin layout names them.
. "$source_dir/artwork/skin_layout.conf"
for entry in $SKIN_IMAGES; do
  stem=${entry#*:}
  cp "$source_dir/artwork/$stem.png" "$source_dir/artwork/$stem$DENSE_SUFFIX.png" "$deploy/"
  [ "${entry%%:*}" != BACKGROUND ] || background="$source_dir/artwork/$stem.png"
done

server_out="$build/demo-server.out"
"$build/demo/server/demo-server" --port 0 >"$server_out" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^PORT=//p' "$server_out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "run-demo: the demo server did not start" >&2; exit 1; }
host="127.0.0.1:$port"
printf '[hosts]\nhome=%s\npayment=%s\nlogin=%s\ngame=%s\n' "$host" "$host" "$host" "$host" \
  >"$deploy/deployment.ini"
echo "Demo server on http://$host/ ; deployment folder $deploy" >&2

if [ -n "$serve" ]; then
  echo "The demo server runs until Ctrl+C. Start the launcher from another terminal:" >&2
  echo "  cd $deploy && ./velk-launcher" >&2
  echo "and log in with account demo, password velk2026." >&2
  # Ctrl+C or a TERM ends the script, and its EXIT trap the server.
  trap 'exit 0' INT TERM
  wait "$server" || true
  exit 0
fi

if [ -n "$screenshot" ]; then
  # The screen is as large as the skin, so the launcher, centred, fills it exactly. The shot is
  # taken once the browser area shows the login page: many colours, and half its pixels unlike the
  # skin beneath.
  export VELK_DEPLOY="$deploy" VELK_SHOT="$screenshot" VELK_SCREEN="${SKIN_WIDTH}x${SKIN_HEIGHT}x24"
  export VELK_SKIN="$background"
  export VELK_AREA="${BROWSER_WIDTH}x${BROWSER_HEIGHT}+${BROWSER_LEFT}+${BROWSER_TOP}"
  "$source_dir/scripts/xvfb-session.sh" bash -c '
    set -u
    cd "$VELK_DEPLOY"
    ./velk-launcher >launcher.out 2>launcher.err & launcher=$!
    area=$VELK_AREA
    shot="$VELK_SHOT.partial.png"
    convert "$VELK_SKIN" -background black -flatten -crop $area +repage skin-area.png
    shown=""
    for _ in $(seq 120); do
      sleep 0.5
      import -window root "$shot" 2>/dev/null || continue
      convert "$shot" -crop $area +repage shot-area.png
      colours=$(convert shot-area.png -unique-colors -format %w info:)
      differing=$(compare -metric AE -fuzz 3% shot-area.png skin-area.png null: 2>&1 || true)
      if [ "${colours:-0}" -ge 50 ] && [ "${differing%%.*}" -ge 100000 ]; then
        shown=yes
        break
      fi
    done
    # A moment more for the page to finish painting, then the shot itself.
    if [ -n "$shown" ]; then sleep 1; import -window root "$shot"; fi
    kill $launcher 2>/dev/null
    wait $launcher 2>/dev/null
    if [ -z "$shown" ]; then
      echo "run-demo: the login page did not show; the launcher said:" >&2
      cat launcher.err >&2
      rm -f "$shot"
      exit 1
    fi
    mv "$shot" "$VELK_SHOT"'
  echo "Screenshot: $screenshot" >&2
  exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "Log in with account demo, password velk2026. The launcher starts the game and closes." >&2
  (cd "$deploy" && ./velk-launcher)
  echo "The launcher exited with $?" >&2
  exit 0
fi

echo "No display: running the demo under Xvfb." >&2
# The launcher is centred on xvfb-session.sh's 1280 x 800 screen; the login form is typed into
# after a click in the middle of its browser area.
export VELK_DEPLOY="$deploy" VELK_BUILD="$build"
middle_x=$(((1280 - SKIN_WIDTH) / 2 + BROWSER_LEFT + BROWSER_WIDTH / 2))
middle_y=$(((800 - SKIN_HEIGHT) / 2 + BROWSER_TOP + BROWSER_HEIGHT / 2))
export VELK_AREA_MIDDLE="$middle_x $middle_y"
"$source_dir/scripts/xvfb-session.sh" bash -c '
  set -u
  cd "$VELK_DEPLOY"
  export VELK_GAME_EXIT_AFTER_MS=6000
  ./velk-launcher >launcher.out 2>launcher.err & launcher=$!
  for _ in $(seq 200); do xdotool search --class VELK >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 4
  import -window root "$VELK_BUILD/demo-launcher.png"
  xdotool mousemove $VELK_AREA_MIDDLE
  xdotool type --delay 60 demo; xdotool key Tab; xdotool type --delay 60 velk2026; xdotool key Return
  for _ in $(seq 200); do xdotool search --class Cefsimple >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 3
  import -window root "$VELK_BUILD/demo-game.png"
  wait $launcher; code=$?
  echo "The launcher exited with $code."
  sleep 4
  echo "The game client received:"; grep "^ARG" launcher.out || echo "(nothing: no hand-off)"' | tee "$build/demo-run.txt"
echo "Screenshots: $build/demo-launcher.png (login page), $build/demo-game.png (game client)"
