#!/usr/bin/env bash
# A throwaway PostgreSQL for the data server's tests: initdb into a fresh
# folder as an unprivileged user (PostgreSQL refuses to run as root), started
# on 127.0.0.1 at a free port. Connections over TCP sign in with a password
# (SCRAM), as a team's database asks: the server's own login and the reader
# logins it makes are checked for real. Meant to be sourced:
#   source scripts/pg_test.sh start   exports TARVO_TEST_PG (a connection string)
#   source scripts/pg_test.sh stop    stops it and removes its folder
# It never fails the caller: when PostgreSQL cannot start it says so loudly,
# leaves TARVO_TEST_PG unset, and the PostgreSQL store's tests skip.
# The cluster runs as the server guide's team set-up runs one: the postmaster under an
# address-space limit (ulimit -v, which every backend inherits), so that a
# backend past it fails its statement with "out of memory" and nothing is
# restarted, and temp_file_limit on every process's temporary files. The
# bounds are exported for the tests that hold backends to them:
#   TARVO_TEST_PG_MAX_KB        each process's address space, in KiB
#   TARVO_TEST_PG_TEMP_FILE_KB  each process's temporary files, in KiB
# Every temporary file is logged with its size and process in
# $TARVO_PG_DIR/server.log (log_temp_files = 0).

tarvo_pg_bin=${TARVO_PG_BIN:-/usr/lib/postgresql/15/bin}
tarvo_pg_user=tarvo-pg
tarvo_pg_max_kb=2097152       # 2 GiB of address space a process
tarvo_pg_temp_file_kb=1048576 # 1 GiB of temporary files a process

tarvo_pg_as() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$tarvo_pg_user" -- "$@"
  else
    "$@"
  fi
}

tarvo_pg_warn() {
  echo "************************************************************************" >&2
  echo "pg_test.sh: $*" >&2
  echo "pg_test.sh: the PostgreSQL store's tests will be SKIPPED" >&2
  echo "************************************************************************" >&2
}

tarvo_pg_start() {
  unset TARVO_TEST_PG
  if [ ! -x "$tarvo_pg_bin/initdb" ] || [ ! -x "$tarvo_pg_bin/pg_ctl" ]; then
    tarvo_pg_warn "no PostgreSQL 15 binaries in $tarvo_pg_bin (setup.sh installs the postgresql package)"
    return 0
  fi
  if ! ( ulimit -v "$tarvo_pg_max_kb" ) 2>/dev/null; then
    tarvo_pg_warn "this shell cannot set an address-space limit of $tarvo_pg_max_kb KiB (ulimit -v)"
    return 0
  fi
  if [ "$(id -u)" -eq 0 ] && ! id "$tarvo_pg_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$tarvo_pg_user" >/dev/null 2>&1 ||
      { tarvo_pg_warn "cannot create the user $tarvo_pg_user"; return 0; }
  fi
  TARVO_PG_DIR=$(mktemp -d /tmp/tarvo-pg.XXXXXX) || { tarvo_pg_warn "no temporary folder"; return 0; }
  export TARVO_PG_DIR
  [ "$(id -u)" -eq 0 ] && chown "$tarvo_pg_user" "$TARVO_PG_DIR"
  local password
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" >"$TARVO_PG_DIR/password"
  [ "$(id -u)" -eq 0 ] && chown "$tarvo_pg_user" "$TARVO_PG_DIR/password"
  if ! tarvo_pg_as "$tarvo_pg_bin/initdb" -D "$TARVO_PG_DIR/data" -U tarvo --auth-local=trust \
       --auth-host=scram-sha-256 --pwfile="$TARVO_PG_DIR/password" -E UTF8 --locale=C.UTF-8 \
       >"$TARVO_PG_DIR/initdb.log" 2>&1; then
    tarvo_pg_warn "initdb failed: $(tail -n 5 "$TARVO_PG_DIR/initdb.log")"
    return 0
  fi
  # A free port is taken by another process now and then before the
  # postmaster binds it (a busy machine): another port is tried then.
  local port="" attempt started=no
  for attempt in 1 2 3 4 5 6; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null ||
           echo $(( 20000 + RANDOM % 20000 )))
    # -w waits for the server to accept connections, -t bounds that wait.
    # The limit is set in a subshell: the caller's own shell keeps its own.
    if ( ulimit -v "$tarvo_pg_max_kb" &&
         tarvo_pg_as "$tarvo_pg_bin/pg_ctl" -D "$TARVO_PG_DIR/data" -l "$TARVO_PG_DIR/server.log" -w -t 60 \
           -o "-h 127.0.0.1 -p $port -k $TARVO_PG_DIR -c max_connections=200 -c fsync=off -c temp_file_limit=${tarvo_pg_temp_file_kb}kB -c log_temp_files=0" \
           start >/dev/null 2>&1 ); then
      started=yes
      break
    fi
    grep -q 'could not bind\|Address already in use' "$TARVO_PG_DIR/server.log" 2>/dev/null || break
    echo "pg_test.sh: port $port was taken before PostgreSQL bound it; trying another" >&2
    : >"$TARVO_PG_DIR/server.log"
  done
  if [ "$started" != yes ]; then
    tarvo_pg_warn "the server did not start: $(tail -n 5 "$TARVO_PG_DIR/server.log" 2>/dev/null)"
    return 0
  fi
  export TARVO_TEST_PG="postgresql://tarvo:$password@127.0.0.1:$port/postgres"
  export TARVO_PG_CTL="$tarvo_pg_bin/pg_ctl"
  export TARVO_TEST_PG_MAX_KB=$tarvo_pg_max_kb TARVO_TEST_PG_TEMP_FILE_KB=$tarvo_pg_temp_file_kb
  echo "pg_test.sh: PostgreSQL runs at postgresql://tarvo@127.0.0.1:$port/postgres (folder $TARVO_PG_DIR)," \
       "each process bounded to $tarvo_pg_max_kb KiB of address space and $tarvo_pg_temp_file_kb KiB of temporary files"
}

tarvo_pg_stop() {
  if [ -n "${TARVO_PG_DIR:-}" ] && [ -d "$TARVO_PG_DIR/data" ]; then
    tarvo_pg_as "$tarvo_pg_bin/pg_ctl" -D "$TARVO_PG_DIR/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
  fi
  [ -n "${TARVO_PG_DIR:-}" ] && rm -rf "$TARVO_PG_DIR"
  unset TARVO_TEST_PG TARVO_PG_DIR TARVO_TEST_PG_MAX_KB TARVO_TEST_PG_TEMP_FILE_KB
}

case "${1:-}" in
  start) tarvo_pg_start ;;
  stop) tarvo_pg_stop ;;
  *) echo "usage: source scripts/pg_test.sh start|stop" >&2 ;;
esac
