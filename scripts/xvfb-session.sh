#!/usr/bin/env bash
# Runs a command inside a private X server and a private session bus, with a hermetic
# environment: temporary HOME and XDG folders and an in-memory settings backend, so a run never
# reads or writes the user's own desktop state. Usage: xvfb-session.sh COMMAND [ARGS...]
# With VELK_ACCESSIBILITY_BUS=1, the session also runs the accessibility bus (AT-SPI) and GTK
# programs join it, as they do on a desktop with a screen reader; otherwise they stay off it.
set -euo pipefail

root=$(mktemp -d "${TMPDIR:-/tmp}/velk-session.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state" "$root/runtime"
chmod 700 "$root/runtime"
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

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${VELK_SCREEN:-1280x800x24}" -nolisten tcp -noreset \
  3>"$root/display" 2>"$root/xvfb.log" &
xvfb_pid=$!
display=""
for _ in $(seq 300); do
  display=$(tr -d '[:space:]' <"$root/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "xvfb-session: Xvfb did not start:" >&2
  cat "$root/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

if [ "${VELK_ACCESSIBILITY_BUS:-0}" = 1 ]; then
  # The bus launcher registers org.a11y.Bus on the session bus and starts the registry daemon on
  # the accessibility bus; it ends with the session bus.
  dbus-run-session -- bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
    exec "$@"' xvfb-session "$@"
else
  dbus-run-session -- "$@"
fi
