#!/usr/bin/env bash
# Installs what is missing, builds an optimised Tarvo and its data server and
# starts Tarvo with a data server of this user's to sign in to: the one that
# already serves this user's data folder, when it runs (its folder names its
# process and port, and it greets on that port); otherwise one started here
# on 127.0.0.1:9002, or on a free port when something else answers there,
# and stopped again when Tarvo quits. The Connect page offers that server.
# Extra arguments go to the program (for example: -new, -import FILE,
# PROJECT.tvo; -quitafter N ends it once N frames are drawn; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
# Batched sources: the first build on a fresh machine takes half the time.
# (A developer's own build compiles each source alone; see cmake/BuildSpeed.cmake.)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF -DTARVO_UNITY=ON
cmake --build "$build" --target tarvo tarvo-server

data="${XDG_DATA_HOME:-$HOME/.local/share}/tarvo-server"
server=$(cd "$build" && pwd)/tarvo-server

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT

source scripts/data_server.sh

# The port of this user's data server for this data folder, when one runs:
# the folder's "tarvo-server.pid" names a live tarvo-server of this user,
# and it greets on the port named there.
own_server_port() {
  local file="$data/tarvo-server.pid" pid port
  [ -f "$file" ] || return 1
  read -r pid port <"$file" || return 1
  [[ "$pid" =~ ^[0-9]+$ && "$port" =~ ^[0-9]+$ ]] || return 1
  [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$(id -u)" ] || return 1
  [ "$(basename "$(readlink "/proc/$pid/exe" 2>/dev/null)")" = tarvo-server ] || return 1
  tarvo_server_greets "$port" || return 1
  echo "$port"
}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

if port=$(own_server_port); then
  echo "This user's data server already serves $data on 127.0.0.1:$port: Tarvo will use it."
else
  port=9002
  if answers 9002; then
    echo "Something else answers on 127.0.0.1:9002 (not the data server of $data): starting one on a free port."
    port=0
  fi
  first_start=yes
  [ -e "$data/admin-password.txt" ] && first_start=no
  log="$build/tarvo-server.log"
  # The log is this user's alone; the server never writes a password into it.
  (umask 077 && : >"$log")
  chmod 600 "$log"
  started=yes
  tarvo_server_start "$log" "$server" --data "$data" --port "$port" || started=no
  server_pid=$tarvo_server_pid
  port=$tarvo_server_port
  cat "$log"
  if [ "$started" = no ]; then
    echo "The data server did not start (see above); Tarvo starts without it."
    stop_server
    server_pid=""
  else
    if [ "$first_start" = yes ]; then
      echo "A new data folder: sign in as admin with the password in $data/admin-password.txt"
    else
      echo "Sign in with your account (the first admin password is in $data/admin-password.txt)"
    fi
  fi
fi
if [ -n "${port:-}" ] && [ "$port" != 0 ]; then
  export TARVO_SERVER_ADDRESS="localhost:$port"
  echo "The Connect page offers localhost:$port."
fi

echo "Starting Tarvo: $build/tarvo $*"
status=0
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tarvo" "$@" || status=$?
else
  "$build/tarvo" "$@" || status=$?
fi
exit $status
