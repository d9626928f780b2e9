#!/usr/bin/env bash
# The server package's maintainer scripts run as dpkg runs them, each with the
# words dpkg gives it, against a systemd and Debian's systemd helpers
# (deb-systemd-helper, deb-systemd-invoke) that only write down what they were
# asked (systemd cannot run here): a first install enables and starts
# nothing, an upgrade keeps an administrator's enabling and restarts a running
# server, an upgrade's prerm leaves the server running, a removal stops it and
# masks the unit, a purge forgets it; without systemd running no service is
# restarted or stopped.
#   package_scripts_test.sh PACKAGING_FOLDER
set -uo pipefail
packaging=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A mount namespace of its own gives the scripts a /run that says systemd
# runs, and the helper's stand-in at the absolute path postrm tests, without
# touching the machine's.
if ! unshare -m true 2>/dev/null; then
  echo "package_scripts_test: no mount namespace can be made here (unshare -m); skipped"
  exit 77
fi
if [ ! -e /usr/bin/deb-systemd-helper ]; then
  echo "package_scripts_test: no /usr/bin/deb-systemd-helper (init-system-helpers) to stand in for; skipped"
  exit 77
fi
mkdir -p "$scratch/bin"
for tool in systemctl deb-systemd-invoke getent adduser install systemd-sysusers; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 0\n' "$tool" "$scratch" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
# The helper answers its questions (debian-installed, was-enabled) yes while
# the unit is enabled: the file "enabled" exists.
cat >"$scratch/bin/deb-systemd-helper" <<EOF
#!/bin/sh
echo "deb-systemd-helper \$*" >>"$scratch/calls"
case "\$1 \$2" in
  "debian-installed "*|"--quiet was-enabled") [ -e "$scratch/enabled" ] ;;
  *) exit 0 ;;
esac
EOF
chmod +x "$scratch/bin/deb-systemd-helper"
# The instances' data folders the scripts see in /var/lib, one a line of
# the file "instances" (none when it is missing).
mkdir -p "$scratch/varlib"
failures=0
# run SYSTEMD(yes|no) ENABLED(yes|no) SCRIPT WORDS... -> the calls made of
# systemd and its helpers, one per line
run() {
  local systemd=$1 enabled=$2 script=$3
  shift 3
  : >"$scratch/calls"
  rm -f "$scratch/enabled"
  [ "$enabled" = yes ] && : >"$scratch/enabled"
  local mount="mount --bind '$scratch/bin/deb-systemd-helper' /usr/bin/deb-systemd-helper"
  [ "$systemd" = yes ] && mount="$mount && mount -t tmpfs none /run && mkdir -p /run/systemd/system"
  rm -rf "$scratch/varlib" && mkdir -p "$scratch/varlib"
  if [ -e "$scratch/instances" ]; then
    while read -r name; do mkdir -p "$scratch/varlib/tarvo-server-$name"; done <"$scratch/instances"
  fi
  mount="$mount && mount --bind '$scratch/varlib' /var/lib"
  unshare -m sh -c "$mount && PATH='$scratch/bin':\$PATH sh '$packaging/$script' \"\$@\"" sh "$@" ||
    { echo "FAIL: $script $* ended with $?"; failures=$((failures + 1)); }
  grep -E '^(systemctl|deb-systemd-helper|deb-systemd-invoke) ' "$scratch/calls"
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
lines() { printf '%s\n' "$@"; }
unit=tarvo-server.service

expect "a first install tells systemd of the unit and enables and starts nothing" \
  "$(lines "deb-systemd-helper debian-installed $unit" "deb-systemd-helper update-state $unit" \
    "systemctl --system daemon-reload")" \
  "$(run yes no postinst configure)"
expect "the data folder is made for the server's user alone" \
  "install -d -m 0700 -o tarvo-server -g tarvo-server /var/lib/tarvo-server" "$(grep '^install ' "$scratch/calls")"
expect "an upgrade keeps the administrator's enabling and restarts a running server" \
  "$(lines "deb-systemd-helper debian-installed $unit" "deb-systemd-helper unmask $unit" \
    "deb-systemd-helper --quiet was-enabled $unit" "deb-systemd-helper enable $unit" \
    "deb-systemd-helper update-state $unit" "systemctl --system daemon-reload" \
    "deb-systemd-invoke try-restart $unit")" \
  "$(run yes yes postinst configure 3.4.0)"
expect "an upgrade of a unit never enabled restarts only a server that runs" \
  "$(lines "deb-systemd-helper debian-installed $unit" "deb-systemd-helper update-state $unit" \
    "systemctl --system daemon-reload" "deb-systemd-invoke try-restart $unit")" \
  "$(run yes no postinst configure 3.4.0)"
expect "without systemd an upgrade keeps the enabling and restarts nothing" \
  "$(lines "deb-systemd-helper debian-installed $unit" "deb-systemd-helper unmask $unit" \
    "deb-systemd-helper --quiet was-enabled $unit" "deb-systemd-helper enable $unit" \
    "deb-systemd-helper update-state $unit")" \
  "$(run no yes postinst configure 3.4.0)"
expect "an upgrade's prerm leaves the server running" "" "$(run yes yes prerm upgrade 3.5.0)"
expect "a removal stops the server" "deb-systemd-invoke stop $unit" "$(run yes yes prerm remove)"
# Every instance stops, enabled or started by hand (each has its data folder
# from its first start): one left running would serve from a removed program.
printf '%s\n' 1 hand >"$scratch/instances"
expect "a removal stops every instance" \
  "$(lines "deb-systemd-invoke stop $unit" "deb-systemd-invoke stop tarvo-server@1.service" \
    "deb-systemd-invoke stop tarvo-server@hand.service")" "$(run yes yes prerm remove)"
rm -f "$scratch/instances"
expect "without systemd a removal stops nothing" "" "$(run no yes prerm remove)"
expect "a removal's postrm tells systemd the unit went and masks it" \
  "$(lines "systemctl --system daemon-reload" "deb-systemd-helper mask $unit")" "$(run yes yes postrm remove)"
expect "a purge forgets the unit and keeps the data folder" \
  "$(lines "deb-systemd-helper purge $unit" "deb-systemd-helper unmask $unit")" "$(run yes no postrm purge)"
# The data folders stay: a removal's scripts may look for them (the prerm
# finds the instances by theirs), never remove, move or change one.
expect "no script that removes changes a data folder" "" \
  "$(grep -nE '(rm|mv|chmod|chown|rmdir|install|cp|ln)[[:space:]].*var/lib/tarvo-server' "$packaging/postrm" "$packaging/prerm")"
echo "package scripts: $failures of their cases failed"
[ "$failures" -eq 0 ]
