# Starting a tarvo-server from a script and asking whether a port answers as
# one does; sourced by run.sh and package_check.sh.
#   tarvo_server_start LOG BINARY ARGS...   sets tarvo_server_pid and, once it
#                                            listens, tarvo_server_port; false
#                                            when it did not come to listen
#   tarvo_server_greets PORT                 true when a websocket handshake on
#                                            127.0.0.1:PORT is accepted

tarvo_server_start() {
  local log=$1
  shift
  tarvo_server_port=""
  "$@" >"$log" 2>&1 &
  tarvo_server_pid=$!
  # Bounded: the server either listens or says why it cannot.
  for _ in $(seq 1 300); do
    if grep -q "listening on" "$log" || ! kill -0 "$tarvo_server_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  tarvo_server_port=$(sed -n 's/.*listening on wss*:\/\/[^ ]*:\([0-9]*\) .*/\1/p' "$log" | head -n 1)
  [ -n "$tarvo_server_port" ] && kill -0 "$tarvo_server_pid" 2>/dev/null
}

tarvo_server_greets() (
  port=$1 reply=""
  exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
  printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGFydm8tcnVuLWNoZWNrIQ==\r\nSec-WebSocket-Version: 13\r\n\r\n' "$port" >&3
  IFS= read -r -t 5 reply <&3 || true
  [[ "$reply" == "HTTP/1.1 101"* ]]
) 2>/dev/null
