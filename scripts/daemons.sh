# Sourced by the session wrappers: the daemons of a private session, and the wait for their end.

# Points HOME and the XDG folders into ROOT, the runtime folder open to this user only.
private_folders() {
  mkdir -p "$1/home" "$1/data" "$1/config" "$1/cache" "$1/run"
  chmod 700 "$1/run"
  export HOME=$1/home XDG_DATA_HOME=$1/data XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/run
}

# A desktop session's private folder in $T ("kest-NAME-..."), with HOME and the XDG folders inside.
# The session's daemons write into $T until they end; on exit they are ended and $T is removed, which
# never replaces the command's exit status.
open_desktop_session() {
  T=$(mktemp -d -t "kest-$1-XXXXXX")
  trap 'end_session "$T"' EXIT
  private_folders "$T"
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 KEST_DESKTOP_ROOT=$T
}

bus_call() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$1" "${@:2}"
}

# Starts the unlocked keyring and returns once it owns its name on the bus (10 s at most): its starter
# returns before that, and a call that came earlier would have the bus start a second, locked one.
start_keyring() {
  local deadline=$((SECONDS + 10))
  printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  until bus_call NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# The pids of the processes connected to the session bus (the bus itself left out).
bus_clients() {
  local name
  for name in $(bus_call ListNames | grep -o ':[0-9.]*'); do
    bus_call GetConnectionUnixProcessID "string:$name" 2>/dev/null | awk '{ print $2 }'
  done
}

bus_pid() { bus_call GetConnectionUnixProcessID string:org.freedesktop.DBus | awk '{ print $2 }'; }

# gone, or a zombie that nobody has reaped yet: either way it writes nothing any more
ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat:0:1}" = Z ]
}

# Waits until every pid given has ended; what is left after 10 s is killed.
wait_ended() {
  local pid deadline=$((SECONDS + 10))
  for pid in "$@"; do
    until ended "$pid"; do
      ((SECONDS < deadline)) || kill -KILL "$pid" 2>/dev/null || true
      ((SECONDS < deadline + 10)) || break
      sleep 0.05
    done
  done
}

# Starts Xvfb on a display it picks itself, open only to holders of its cookie, and exports DISPLAY
# and XAUTHORITY once it takes connections (30 s at most).
start_x_server() {
  local root=$1 deadline=$((SECONDS + 30)) cookie
  cookie=$(mcookie)
  export XAUTHORITY=$root/xauthority
  touch "$XAUTHORITY"
  # the server takes every cookie of its file, whatever display it names; clients look theirs up by display
  xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1920x1080x24 3>"$root/display" >/dev/null 2>&1 &
  echo $! >>"$root/daemons"
  until [ -s "$root/display" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  DISPLAY=:$(head -n 1 "$root/display")
  export DISPLAY
  xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
}

# Inside the session: starts the keyring and runs the command; the bus's clients and the pids in
# DAEMONS (the caller's other daemons) end before it returns. The bus's pid goes to ROOT/daemons.
session_run() {
  local root=$1 daemons=$2 status=0
  shift 2
  bus_pid >>"$root/daemons"
  start_keyring || echo "gnome-keyring-daemon did not come up on the session bus" >&2
  "$@" || status=$?
  daemons="$daemons $(bus_clients)"
  kill $daemons 2>/dev/null
  wait_ended $daemons
  return $status
}

# Outside, once the session is over: the daemons named in ROOT/daemons (the bus, the X server) end,
# then ROOT goes.
end_session() {
  local daemons
  daemons=$(cat "$1/daemons" 2>/dev/null) || true
  kill $daemons 2>/dev/null || true
  wait_ended $daemons
  rm -rf "$1" || true
}
