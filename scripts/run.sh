#!/usr/bin/env bash
# Installs what is missing, builds an optimised Tarvo and its data server and
# starts Tarvo. When nothing answers on 127.0.0.1:9002 the data server is
# started there first (and stopped again when Tarvo quits), so the Connect
# page's default server is there to sign in to. Extra arguments go to the
# program (for example: -new, -import FILE, PROJECT.tvo; -quitafter N ends it
# once N frames are drawn; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
# Batched sources: the first build on a fresh machine takes half the time.
# (A developer's own build compiles each source alone; see cmake/BuildSpeed.cmake.)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF -DTARVO_UNITY=ON
cmake --build "$build" --target tarvo tarvo-server

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT

if (exec 3<>/dev/tcp/127.0.0.1/9002) 2>/dev/null; then
  echo "A server already answers on 127.0.0.1:9002: Tarvo will use it."
else
  log="$build/tarvo-server.log"
  "$build/tarvo-server" --port 9002 >"$log" 2>&1 &
  server_pid=$!
  # Bounded: the server either listens or says why it cannot.
  for _ in $(seq 1 300); do
    if grep -q "listening on" "$log" || ! kill -0 "$server_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  cat "$log"
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The data server did not start (see above); Tarvo starts without it."
    server_pid=""
  elif ! grep -q "First start" "$log"; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/tarvo-server"
    echo "Sign in as admin with the password in $data/admin-password.txt"
  fi
fi

echo "Starting Tarvo: $build/tarvo $*"
status=0
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tarvo" "$@" || status=$?
else
  "$build/tarvo" "$@" || status=$?
fi
exit $status
