#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop: weston's headless back end drawing
# with pixman (with its debug protocol on, for weston-debug and weston-screenshooter), a private
# D-Bus session with an unlocked gnome-keyring, and private HOME/XDG folders. No X display.
set -euo pipefail
DAEMONS=$(dirname "$0")/daemons.sh
. "$DAEMONS"
open_desktop_session wayland
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY

# no panel, so a maximised window fills the output; no on-screen keyboard
cat >"$T/config/weston.ini" <<'EOF'
[shell]
panel-position=none

[input-method]
path=
EOF

# Starts weston and exports WAYLAND_DISPLAY once its socket is there (30 s at most).
start_weston() {
  local root=$1 deadline=$((SECONDS + 30))
  weston --config="$root/config/weston.ini" --backend=headless-backend.so --use-pixman --width=1600 --height=1000 \
    --socket=kest-wayland --idle-time=0 --debug >"$root/weston.log" 2>&1 &
  echo $! >>"$root/daemons"
  until [ -S "$XDG_RUNTIME_DIR/kest-wayland" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  export WAYLAND_DISPLAY=kest-wayland GDK_BACKEND=wayland
}

# not exec: the EXIT trap must still run and remove $T
status=0
start_weston "$T" || { echo "wayland.sh: weston did not start" >&2; cat "$T/weston.log" >&2; exit 1; }
dbus-run-session -- bash -c '
  . "$1"
  session_run "$2" "" "${@:3}"' bash "$DAEMONS" "$T" "$@" || status=$?
exit "$status"
