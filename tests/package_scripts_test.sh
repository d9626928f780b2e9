#!/usr/bin/env bash
# The server package's maintainer scripts run as dpkg runs them, each with the
# words dpkg gives it, against a systemd that only writes down what it was
# asked (systemd cannot run here): an upgrade restarts a running server, a
# first install starts none, an upgrade's prerm leaves the server running and
# a removal stops it; without systemd nothing is asked of it.
#   package_scripts_test.sh PACKAGING_FOLDER
set -uo pipefail
packaging=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A mount namespace of its own gives the scripts a /run that says systemd
# runs, without touching the machine's.
if ! unshare -m true 2>/dev/null; then
  echo "package_scripts_test: no mount namespace can be made here (unshare -m); skipped"
  exit 77
fi
mkdir -p "$scratch/bin"
for tool in systemctl getent adduser install systemd-sysusers; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 0\n' "$tool" "$scratch" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
failures=0
# run SYSTEMD(yes|no) SCRIPT WORDS... -> the systemctl calls, one per line
run() {
  local systemd=$1 script=$2
  shift 2
  : >"$scratch/calls"
  local mount='true'
  [ "$systemd" = yes ] && mount='mount -t tmpfs none /run && mkdir -p /run/systemd/system'
  unshare -m sh -c "$mount && PATH='$scratch/bin':\$PATH sh '$packaging/$script' \"\$@\"" sh "$@" ||
    { echo "FAIL: $script $* ended with $?"; failures=$((failures + 1)); }
  grep '^systemctl ' "$scratch/calls" | sed 's/ >.*//'
}
expect() {
  local what=$1 wanted=$2 got=$3
  if [ "$got" = "$wanted" ]; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    echo "  wanted: $(echo "$wanted" | paste -sd'|')"
    echo "  got:    $(echo "$got" | paste -sd'|')"
    failures=$((failures + 1))
  fi
}
expect "a first install tells systemd of the unit and starts nothing" \
  "systemctl daemon-reload" "$(run yes postinst configure)"
expect "the data folder is made for the server's user alone" \
  "install -d -m 0700 -o tarvo-server -g tarvo-server /var/lib/tarvo-server" "$(grep '^install ' "$scratch/calls")"
expect "an upgrade restarts a running server" \
  "$(printf 'systemctl daemon-reload\nsystemctl try-restart tarvo-server.service')" "$(run yes postinst configure 0.9.0)"
expect "without systemd an upgrade asks nothing of it" "" "$(run no postinst configure 0.9.0)"
expect "an upgrade's prerm leaves the server running" "" "$(run yes prerm upgrade 1.0.0)"
expect "a removal stops the server" "systemctl stop tarvo-server.service" "$(run yes prerm remove)"
expect "a removal's postrm tells systemd the unit went" "systemctl daemon-reload" "$(run yes postrm remove)"
echo "package scripts: $failures of their cases failed"
[ "$failures" -eq 0 ]
