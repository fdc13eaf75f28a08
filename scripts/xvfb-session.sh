#!/usr/bin/env bash
# Runs a command inside a private X server and a private session bus, with a hermetic
# environment: temporary HOME, XDG and TMPDIR folders and an in-memory settings backend, so a run
# never reads or writes the user's own desktop state. Usage: xvfb-session.sh COMMAND [ARGS...]
#
# VELK_SCREEN sets Xvfb's screen (default 1280x800x24). VELK_DESKTOP names what runs on the X
# server beside the command, a space-separated list, started in order before the command:
#   openbox   the openbox window manager
#   xfwm4     Xfce's window manager with its compositor on
#   mutter    GNOME's compositing window manager, in its X11 mode
#   picom     the picom compositing manager, drawing shadows (-c), with the xrender backend or
#             the one VELK_PICOM_BACKEND names (glx)
#   xcompmgr  xcompmgr, drawing shadows (-c)
#   weston    instead of Xvfb: weston's headless backend with XWayland; the command runs as an
#             X11 client of that XWayland (DISPLAY) beside the Wayland socket (WAYLAND_DISPLAY,
#             kept unset for the command, so GTK picks X11 as the launcher does anyway)
# A window manager is waited for until it has announced itself on the root window. Each session
# has its own X display number, runtime folder and Wayland socket, so sessions run in parallel.
#
# With VELK_ACCESSIBILITY_BUS=1, the session also runs the accessibility bus (AT-SPI) and GTK
# programs join it, as they do on a desktop with a screen reader; otherwise they stay off it.
set -euo pipefail

root=$(mktemp -d "${TMPDIR:-/tmp}/velk-session.XXXXXX")
xvfb_pid=""
desktop_pids=()
cleanup() {
  local status=$? pid
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${desktop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  # A process the command left winding down (a web process, a bus-activated service) may still
  # write into the folder for a moment, so removing it is tried again; a folder that stays is
  # reported, and the session keeps the command's own exit status.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$root" 2>/dev/null && break
    sleep 0.2
  done
  if [ -e "$root" ]; then echo "xvfb-session: could not remove $root" >&2; fi
  exit "$status"
}
trap cleanup EXIT
desktop=" ${VELK_DESKTOP:-} "

mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime" \
  "$root/tmp"
chmod 700 "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
# The command's temporary folder is the session's own too, so what it writes there (a test's
# deployment, its screenshots) can meet no file of another session or another user, and goes
# with the session. Another account may pass through it to a folder a test made reachable on
# purpose (the package test's player), as through the system's temporary folder.
chmod 711 "$root" "$root/tmp"
export TMPDIR="$root/tmp"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_STATE_HOME="$root/state"
export XDG_RUNTIME_DIR="$root/runtime"
export GSETTINGS_BACKEND=memory
if [ "${VELK_ACCESSIBILITY_BUS:-0}" = 1 ]; then
  unset NO_AT_BRIDGE
else
  export NO_AT_BRIDGE=1
fi
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1

screen=${VELK_SCREEN:-1280x800x24}
if [[ "$desktop" == *" weston "* ]]; then
  # Weston starts XWayland when its X11 socket gets its first client, and logs the display.
  size=${screen%x*}
  socket="velk-weston-$$-$RANDOM"
  weston --backend=headless-backend.so --xwayland --socket="$socket" --idle-time=0 \
    --width="${size%x*}" --height="${size#*x}" --log="$root/weston.log" >/dev/null 2>&1 &
  server_pid=$!
  desktop_pids+=("$server_pid")
  server="weston with XWayland"
  server_log="$root/weston.log"
  read_display() {
    sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$server_log" | head -n1
  }
  export VELK_WAYLAND_SOCKET="$socket"
else
  # Xvfb picks a free display itself and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$root/display" 2>"$root/xvfb.log" &
  xvfb_pid=$!
  server_pid=$xvfb_pid
  server="Xvfb"
  server_log="$root/xvfb.log"
  read_display() {
    local number
    number=$(tr -d '[:space:]' <"$root/display")
    if [ -n "$number" ]; then echo ":$number"; fi
  }
fi
# The display, once the server has told it, for at most 30 s or until the server has ended.
display=""
for _ in $(seq 300); do
  display=$(read_display 2>/dev/null || true)
  [ -n "$display" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "xvfb-session: $server did not start:" >&2
  cat "$server_log" >&2
  exit 1
fi
export DISPLAY="$display"

# The desktop's programs run inside the session bus too, as they would in a desktop session
# (xfwm4 reads its settings through it).
command=("$@")
if [ -n "${VELK_DESKTOP:-}" ]; then
  command=("$(dirname "$0")/start-desktop.sh" "$root" "${command[@]}")
fi
if [ "${VELK_ACCESSIBILITY_BUS:-0}" = 1 ]; then
  # The bus launcher registers org.a11y.Bus on the session bus and starts the registry daemon on
  # the accessibility bus; it ends with the session bus.
  dbus-run-session -- bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
    exec "$@"' xvfb-session "${command[@]}"
else
  dbus-run-session -- "${command[@]}"
fi
