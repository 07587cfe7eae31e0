#!/usr/bin/env bash
# Runs a command inside a private headless desktop: Xvfb, openbox, a private D-Bus session
# with an unlocked gnome-keyring, and private HOME/XDG folders.
set -euo pipefail
T=$(mktemp -d -t kest-desktop-XXXXXX)
# daemons of the session may still write into $T while they end: retry, and never let a failed
# clean-up replace the command's exit status
trap 'for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf "$T" 2>/dev/null && break; sleep 0.2; done; true' EXIT
mkdir -p "$T/home" "$T/data" "$T/config" "$T/cache" "$T/run"
chmod 700 "$T/run"
export HOME=$T/home XDG_DATA_HOME=$T/data XDG_CONFIG_HOME=$T/config XDG_CACHE_HOME=$T/cache XDG_RUNTIME_DIR=$T/run
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
export KEST_DESKTOP_ROOT=$T
# not exec: the EXIT trap must still run and remove $T
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c '
  openbox >/dev/null 2>&1 &
  printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  "$@"
  status=$?
  kill %1 2>/dev/null
  exit $status' sh "$@" || status=$?
exit "$status"
