#!/usr/bin/env bash
# Starts the programs that VELK_DESKTOP names on $DISPLAY (see xvfb-session.sh), runs the command,
# stops the programs again and exits with the command's status. Usage: start-desktop.sh LOG_DIR
# COMMAND [ARGS...]; xvfb-session.sh runs it inside the session bus.
set -euo pipefail
root=$1
shift
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Waits until a window manager has announced itself on the root window.
wait_for_window_manager() {
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "xvfb-session: the window manager did not start" >&2
  return 1
}
for program in ${VELK_DESKTOP:-}; do
  case "$program" in
    openbox)
      openbox --sm-disable >"$root/openbox.log" 2>&1 &
      pids+=($!)
      wait_for_window_manager
      ;;
    xfwm4)
      xfwm4 --compositor=on --sm-client-disable >"$root/xfwm4.log" 2>&1 &
      pids+=($!)
      wait_for_window_manager
      ;;
    mutter)
      # GNOME's compositing window manager in its X11 mode, on the Xvfb server.
      mutter --x11 --replace --sm-disable >"$root/mutter.log" 2>&1 &
      pids+=($!)
      wait_for_window_manager
      ;;
    picom)
      picom ${VELK_PICOM_FLAGS--c} --backend "${VELK_PICOM_BACKEND:-xrender}" >"$root/picom.log" 2>&1 &
      pids+=($!)
      ;;
    xcompmgr)
      xcompmgr -c >"$root/xcompmgr.log" 2>&1 &
      pids+=($!)
      ;;
    weston) ;;
    *)
      echo "xvfb-session: unknown VELK_DESKTOP program: $program" >&2
      exit 2
      ;;
  esac
done


status=0
"$@" || status=$?
exit $status
