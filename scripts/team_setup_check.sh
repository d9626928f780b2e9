#!/usr/bin/env bash
# The server guide's team set-up, run as written: the commands of the blocks
# marked "<!-- team-setup: NAME -->" in doc/tarvo-server.md ("A team's
# set-up") are read out of the guide and run against a fresh PostgreSQL
# cluster of this script's own, then a tarvo-server instance is started from
# its folder as the unit's ExecStart starts it, and the first account signs
# in on both instances. Usage:
#   bash scripts/team_setup_check.sh TARVO_SERVER [SOURCE_TREE]
# Exits 77 (skipped) without PostgreSQL 15's binaries or curl.
#
# The one way the machine's commands are stood in for, so that the guide's
# text runs unchanged as the user this script runs as:
# - every path the guide and the package's example files name under /etc,
#   /var/lib and /usr/share/doc/tarvo-server/examples lies under a scratch
#   root; the cluster's /etc/postgresql/15/main is the test cluster's folder
#   (whose postgresql.conf includes conf.d, as Debian's does);
# - the cluster's port 5432 and the instances' 9002 and 9003 are free ports;
# - `sudo -u postgres CMD` runs CMD as the cluster's owner over its socket
#   (the owner is this user, or, for root, which PostgreSQL refuses, the
#   user pg_test.sh uses), with the store's password on its input for
#   --pwprompt; `sudo CMD` runs CMD as this user, `install -o/-g` keep
#   this user as owner; `sudoedit FILE` writes the store's password there;
# - `systemctl daemon-reload` reads the drop-ins, `systemctl restart
#   postgresql@15-main` restarts the cluster under their LimitAS (ulimit
#   -v), `systemctl enable --now tarvo-server@N` starts the unit's
#   ExecStart for N, and `journalctl -u tarvo-server@N` prints its log;
# - the pg_hba lines replace the cluster's own TCP lines, the servers'
#   address 192.0.2.10 being 127.0.0.1, so that only they let the servers in.
set -uo pipefail

server=${1:?usage: team_setup_check.sh TARVO_SERVER [SOURCE_TREE]}
server=$(realpath "$server")
tree=$(realpath "${2:-$(dirname "$0")/..}")
guide=$tree/doc/tarvo-server.md
pg_bin=${TARVO_PG_BIN:-/usr/lib/postgresql/15/bin}

skip() { echo "team_setup_check: SKIPPED: $*" >&2; exit 77; }
fail() { echo "team_setup_check: FAILED: $*" >&2; exit 1; }
for tool in initdb pg_ctl createuser createdb psql; do
  [ -x "$pg_bin/$tool" ] || skip "no PostgreSQL 15 binaries in $pg_bin ($tool)"
done
command -v curl >/dev/null || skip "no curl"

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=tarvo-pg
  id "$owner" >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin "$owner" >/dev/null 2>&1 ||
    skip "cannot create the user $owner"
fi
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

root=$(mktemp -d /tmp/tarvo-team.XXXXXX) || fail "no temporary folder"
chmod 0755 "$root"
cluster=$root/cluster
instances=()
finish() {
  local pid
  for pid in "${instances[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${instances[@]}"; do wait "$pid" 2>/dev/null; done
  [ -f "$cluster/postmaster.pid" ] && as_owner "$pg_bin/pg_ctl" -D "$cluster" -m fast -w -t 60 stop >/dev/null 2>&1
  rm -rf "$root"
}
trap finish EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
pg_port=$(free_port)
port1=$(free_port)
port2=$(free_port)
while [ "$port2" = "$port1" ] || [ "$port2" = "$pg_port" ]; do port2=$(free_port); done
store_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')

# ---- The guide's blocks and the paths they name ----
block() {
  awk -v name="$1" '
    /^## / { inside = ($0 == "## A team'\''s set-up") }
    inside && $0 == "<!-- team-setup: " name " -->" { marked = 1; next }
    marked && /^```/ { if (open) exit; open = 1; next }
    open { print }' "$guide"
}
remap() {
  sed -e "s|/etc/postgresql/15/main|$cluster|g" \
      -e "s|/usr/share/doc/tarvo-server/examples|$root/examples|g" \
      -e "s|/etc/|$root/etc/|g" -e "s|/var/lib/|$root/var/lib/|g" \
      -e "s|port=5432|port=$pg_port|g" -e "s|port = 9002|port = $port1|g" -e "s|port = 9003|port = $port2|g"
}
for name in database pg_hba limits store-password instances; do
  [ -n "$(block "$name")" ] || fail "the guide has no block marked team-setup: $name"
done
mkdir -p "$root/etc" "$root/var/lib" "$root/examples"
unit_start=$(sed -n 's/^ExecStart=//p' "$tree/packaging/tarvo-server@.service.in")
[ -n "$unit_start" ] || fail "the instance unit has no ExecStart"

# ---- A fresh cluster, as a Debian cluster is made ----
as_owner mkdir -p "$cluster" 2>/dev/null || { chown "$owner" "$root"; as_owner mkdir -p "$cluster"; }
[ "$(id -u)" -eq 0 ] && chown "$owner" "$root"
as_owner "$pg_bin/initdb" -D "$cluster" --auth-local=trust --auth-host=scram-sha-256 -E UTF8 \
  --locale=C.UTF-8 >"$root/initdb.log" 2>&1 || fail "initdb: $(tail -n 5 "$root/initdb.log")"
as_owner mkdir -p "$cluster/conf.d"
as_owner sh -c "printf '%s\n' \"include_dir = 'conf.d'\" >>'$cluster/postgresql.conf'"
limit_kb=""
pg_start() {
  # The drop-ins' LimitAS, as systemd sets it on the postmaster.
  ( [ -z "$limit_kb" ] || ulimit -v "$limit_kb"
    as_owner "$pg_bin/pg_ctl" -D "$cluster" -l "$root/postgres.log" -w -t 120 \
      -o "-h 127.0.0.1 -p $pg_port -k $root -c fsync=off" start >/dev/null 2>&1 )
}
# A free port is now and then taken by another process before the
# postmaster binds it (a busy machine): another is tried then.
for attempt in 1 2 3 4 5 6; do
  pg_start && break
  if [ "$attempt" -eq 6 ] || ! grep -q 'could not bind\|Address already in use' "$root/postgres.log"; then
    fail "the cluster did not start: $(tail -n 5 "$root/postgres.log")"
  fi
  pg_port=$(free_port)
  as_owner sh -c ": >'$root/postgres.log'"
done
chmod 0755 "$root"
export PGHOST=$root PGPORT=$pg_port
# The package's examples, naming this cluster's port and the scratch root.
for example in postgresql-limits.conf postgresql-tarvo.conf tarvo-server-instance.conf; do
  remap <"$tree/packaging/$example" >"$root/examples/$example"
done

# ---- The machine's commands, stood in for ----
sudo() {
  local user=""
  if [ "$1" = -u ]; then user=$2; shift 2; fi
  if [ "$1" = install ]; then
    local kept=(install)
    shift
    while [ $# -gt 0 ]; do
      case $1 in -o|-g) shift 2 ;; *) kept+=("$1"); shift ;; esac
    done
    set -- "${kept[@]}"
  fi
  if [ "$user" = postgres ]; then
    printf '%s\n%s\n' "$store_password" "$store_password" |
      as_owner env PATH="$pg_bin:$PATH" PGHOST="$PGHOST" PGPORT="$PGPORT" setsid -w "$@"
  else
    "$@"
  fi
}
sudoedit() { printf '%s\n' "$store_password" >"$1"; }
systemctl() {
  case "$*" in
    daemon-reload)
      limit_kb=""
      local dropin as
      for dropin in "$root"/etc/systemd/system/postgresql@.service.d/*.conf; do
        as=$(sed -n 's/^LimitAS=//p' "$dropin")
        case $as in
          *G) limit_kb=$(( ${as%G} * 1024 * 1024 )) ;;
          *M) limit_kb=$(( ${as%M} * 1024 )) ;;
          ?*) limit_kb=$(( as / 1024 )) ;;
        esac
      done ;;
    "restart postgresql@15-main")
      as_owner "$pg_bin/pg_ctl" -D "$cluster" -m fast -w -t 60 stop >/dev/null 2>&1
      pg_start || fail "the cluster did not start again: $(tail -n 5 "$root/postgres.log")" ;;
    "enable --now tarvo-server@"*)
      local unit n
      for unit in "${@:3}"; do
        n=${unit#tarvo-server@}
        local line=${unit_start//@TARVO_SERVER_PATH@/$server}
        line=$(printf '%s\n' "${line//%i/$n}" | remap)
        # shellcheck disable=SC2086 # the unit's words, as systemd splits them
        $line >"$root/instance-$n.log" 2>&1 &
        instances+=($!)
      done ;;
    *) fail "the guide runs systemctl $*, which this check does not stand in for" ;;
  esac
}
journalctl() { [ "$1" = -u ] && cat "$root/instance-${2#tarvo-server@}.log"; }

run_block() {
  local name=$1 text
  text=$(block "$name" | remap)
  echo "team_setup_check: the guide's $name commands:"
  printf '%s\n' "$text" | sed 's/^/    /'
  eval "$text" >"$root/$name.log" 2>&1 || fail "the guide's $name commands failed: $(tail -n 20 "$root/$name.log")"
}

# ---- The guide's steps, in its order ----
run_block database
owned=$(as_owner "$pg_bin/psql" -At -d postgres -c \
  "SELECT r.rolcreaterole, pg_get_userbyid(d.datdba) FROM pg_roles r, pg_database d WHERE r.rolname = 'tarvo' AND d.datname = 'tarvo'")
[ "$owned" = "t|tarvo" ] || fail "after the database commands the login and database are: '$owned'"

# The pg_hba lines in place of the cluster's own TCP lines.
hba=$(block pg_hba | sed 's|192\.0\.2\.10/32|127.0.0.1/32|')
as_owner sh -c "grep -v '^host' '$cluster/pg_hba.conf' >'$cluster/pg_hba.new' && printf '%s\n' \"\$1\" >>'$cluster/pg_hba.new' &&
  mv '$cluster/pg_hba.new' '$cluster/pg_hba.conf'" sh "$hba"
as_owner "$pg_bin/psql" -At -d postgres -c "SELECT pg_reload_conf()" >/dev/null
errors=$(as_owner "$pg_bin/psql" -At -d postgres -c "SELECT count(*) FROM pg_hba_file_rules WHERE error IS NOT NULL")
[ "$errors" = 0 ] || fail "the guide's pg_hba lines do not read: $(as_owner "$pg_bin/psql" -At -d postgres -c 'SELECT error FROM pg_hba_file_rules WHERE error IS NOT NULL')"

run_block limits
temp=$(as_owner "$pg_bin/psql" -At -d postgres -c "SHOW temp_file_limit")
[ "$temp" = 4GB ] || fail "after the limits commands temp_file_limit is $temp"
postmaster=$(head -n 1 "$cluster/postmaster.pid")
space=$(awk '/^Max address space/ { print $4 }' "/proc/$postmaster/limits")
[ "$space" = 2147483648 ] || fail "after the limits commands the postmaster's address space is $space"

run_block store-password
run_block instances

# ---- Both instances serve, and the first account signs in on each ----
deadline=$(( SECONDS + 180 ))
for n in 1 2; do
  while [ ! -s "$root/var/lib/tarvo-server-$n/tarvo-server.pid" ]; do
    { [ $SECONDS -lt $deadline ] && kill -0 "${instances[n - 1]}" 2>/dev/null; } ||
      fail "instance $n did not start: $(tail -n 20 "$root/instance-$n.log")"
    sleep 0.2
  done
done
password_file=$(ls "$root"/var/lib/tarvo-server-[12]/admin-password.txt 2>/dev/null)
[ "$(printf '%s\n' "$password_file" | grep -c .)" = 1 ] ||
  fail "one instance writes the first password, not: '$password_file'"
admin_password=$(sed -n 's/^password: //p' "$password_file")
sign_in() { # port password -> the HTTP status of the sign-in form's POST
  curl -s -o /dev/null -w '%{http_code}' -c "$root/cookies-$1" --max-time 60 \
    --data-urlencode user=admin --data-urlencode "password=$2" "http://127.0.0.1:$1/ds/signin"
}
for port in "$port1" "$port2"; do
  status=$(sign_in "$port" "not-$admin_password")
  [ "$status" = 401 ] || fail "a wrong password on port $port was answered $status"
  status=$(sign_in "$port" "$admin_password")
  [ "$status" = 303 ] || fail "the first account's sign-in on port $port was answered $status: $(tail -n 20 "$root"/instance-*.log)"
  page=$(curl -s -b "$root/cookies-$port" --max-time 60 "http://127.0.0.1:$port/ds/")
  grep -q admin <<<"$page" || fail "the signed-in page on port $port does not name the account"
done
# Both instances read the one database: the store line and its port reached it.
sessions=$(as_owner "$pg_bin/psql" -At -d tarvo -c "SELECT count(*) FROM tarvo.sessions")
[ "$sessions" -ge 2 ] || fail "the sign-ins left $sessions sessions in the shared database"
echo "team_setup_check: the guide's team set-up runs as written; both instances signed the first account in"
