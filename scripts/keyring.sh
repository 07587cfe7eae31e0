#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring and private
# HOME/XDG folders, so that the Secret Service it reaches is a throwaway one.
set -euo pipefail
T=$(mktemp -d -t kest-keyring-XXXXXX)
# daemons of the session may still write into $T while they end: retry, and never let a failed
# clean-up replace the command's exit status
trap 'for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf "$T" 2>/dev/null && break; sleep 0.2; done; true' EXIT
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
dbus-run-session -- sh -c '
  printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  if [ -n "${KEST_BUS_FILE:-}" ]; then printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$KEST_BUS_FILE"; fi
  "$@"' sh "$@" || status=$?
exit "$status"
