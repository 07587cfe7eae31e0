#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring and private
# HOME/XDG folders, so that the Secret Service it reaches is a throwaway one.
set -euo pipefail
DAEMONS=$(dirname "$0")/daemons.sh
. "$DAEMONS"
T=$(mktemp -d -t kest-keyring-XXXXXX)
# the session's daemons write into $T until they end; its removal never replaces the command's exit status
trap 'end_session "$T"' EXIT
mkdir -p "$T/home" "$T/data" "$T/config" "$T/cache" "$T/run"
chmod 700 "$T/run"
# a caller with a private home of its own keeps it
if [ -z "${KEST_KEEP_HOME:-}" ]; then
  export HOME=$T/home XDG_DATA_HOME=$T/data XDG_CONFIG_HOME=$T/config XDG_CACHE_HOME=$T/cache XDG_RUNTIME_DIR=$T/run
fi
export KEST_KEYRING_SESSION=1
# KEST_BUS_FILE: where the session's bus address is written, for a test that looks into the store
# not exec: the EXIT trap must still run and remove $T
status=0
dbus-run-session -- bash -c '
  . "$1"
  if [ -n "${KEST_BUS_FILE:-}" ]; then printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$KEST_BUS_FILE"; fi
  session_run "$2" "" "${@:3}"' bash "$DAEMONS" "$T" "$@" || status=$?
exit "$status"
