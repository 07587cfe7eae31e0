#!/usr/bin/env bash
# Runs a command inside a private headless desktop: Xvfb, openbox, a private D-Bus session
# with an unlocked gnome-keyring, and private HOME/XDG folders.
set -euo pipefail
DAEMONS=$(dirname "$0")/daemons.sh
. "$DAEMONS"
open_desktop_session desktop
# not exec: the EXIT trap must still run and remove $T
status=0
start_x_server "$T" || { echo "headless.sh: Xvfb did not start" >&2; exit 1; }
dbus-run-session -- bash -c '
  . "$1"
  openbox >/dev/null 2>&1 &
  session_run "$2" "$!" "${@:3}"' bash "$DAEMONS" "$T" "$@" || status=$?
exit "$status"
