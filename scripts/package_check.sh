#!/usr/bin/env bash
# Makes the Debian packages of both programs from the release build the run
# command made (build/release), unpacks each into a scratch root as nothing
# but dpkg-deb, and runs them from there as an installed system would: the
# data server must start on a fresh data folder, listen and answer a
# websocket handshake, and stop cleanly, and without its web files it must
# say so and answer dashboards with an error; the program must draw its
# frames under Xvfb and end. The server's package must depend on no display
# library. lintian checks both packages (an error or a warning fails) and
# desktop-file-validate the desktop entry. The template unit for several
# servers verifies, two of its instances run side by side (on one store
# with the tests' PostgreSQL, where a session made on one holds on the
# other), and systemd reads the PostgreSQL drop-in example.
#   package_check.sh [BUILD]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scratch=$(mktemp -d)
server_pid=""
instance_pids=()
team_db=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  for pid in "${instance_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  [ -n "$team_db" ] && psql "$TARVO_TEST_PG" -qc "DROP DATABASE IF EXISTS $team_db WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "Package check failed: $*"; exit 1; }
source scripts/data_server.sh

# Packages are for /usr; changing the prefix rebuilds nothing.
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null || fail "the build folder $build does not configure"
cmake --build "$build" --target tarvo tarvo-server >/dev/null || fail "the programs do not build"
out="$build/packages"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
server_deb=$(ls "$out"/tarvo-server_*.deb 2>/dev/null | head -n 1)
program_deb=$(ls "$out"/tarvo_*.deb 2>/dev/null | head -n 1)
[ -n "$server_deb" ] && [ -n "$program_deb" ] || fail "cpack made no tarvo and tarvo-server packages: $(ls "$out")"
for deb in "$program_deb" "$server_deb"; do
  echo "==== $(basename "$deb")"
  dpkg-deb -f "$deb" Package Version Depends
  dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's/^/  /'
done
# Debian's own checks of what a package holds and how it is made.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
for deb in "$program_deb" "$server_deb"; do
  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' >"$scratch/lintian.log"
  echo "lintian $(basename "$deb"): $(grep -c . "$scratch/lintian.log") findings"
  sed 's/^/  /' "$scratch/lintian.log"
  if grep -q '^[EW]: ' "$scratch/lintian.log"; then
    fail "lintian finds errors or warnings in $(basename "$deb")"
  fi
  # Its notes too, for how the programs are linked: each must take every
  # hardening the toolchain offers (full RELRO with immediate binding, PIE,
  # stack protection, fortified functions).
  if lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep 'hardening-' >"$scratch/hardening.log"; then
    cat "$scratch/hardening.log"
    fail "lintian finds a program in $(basename "$deb") linked without a hardening"
  fi
done
depends=$(dpkg-deb -f "$server_deb" Depends)
if grep -Eiq 'glfw|libx11|libxcb|gtk|vulkan|libgl' <<<"$depends"; then
  fail "tarvo-server depends on a display library: $depends"
fi

root=$scratch/root
mkdir -p "$root"
dpkg-deb -x "$server_deb" "$root" || fail "dpkg-deb cannot unpack $server_deb"
dpkg-deb -x "$program_deb" "$root" || fail "dpkg-deb cannot unpack $program_deb"
# The test hooks are compiled only into a build with the tests: the
# packaged server never reads their environment.
if grep -aq TARVO_SERVER_TEST_AFTER_STORE "$root/usr/bin/tarvo-server"; then
  fail "the packaged tarvo-server obeys the test hook TARVO_SERVER_TEST_AFTER_STORE"
fi
[ -f "$root/usr/lib/systemd/system/tarvo-server.service" ] || [ -f "$root/lib/systemd/system/tarvo-server.service" ] ||
  fail "the server's package has no systemd unit"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (scripts/setup.sh installs it)"
desktop-file-validate "$root/usr/share/applications/tarvo.desktop" || fail "the desktop entry does not validate"
# Each package's guide is the source tree's, and the server's manual page
# points to it.
for package in tarvo tarvo-server; do
  guide=$root/usr/share/doc/$package/guide.md.gz
  [ -f "$guide" ] || fail "the $package package has no guide (usr/share/doc/$package/guide.md.gz)"
  gzip -dc "$guide" | cmp -s - "doc/$package.md" || fail "the $package package's guide is not doc/$package.md"
done
if [ -f "$root/usr/share/man/man1/tarvo-server.1.gz" ]; then
  gzip -dc "$root/usr/share/man/man1/tarvo-server.1.gz" | grep -q 'guide.md.gz' ||
    fail "the server's manual page does not point to its guide"
fi
# The team's nginx example, as the package installs it: the file the
# balancer test runs, and one nginx itself reads.
example=$root/usr/share/doc/tarvo-server/examples/nginx.conf
[ -f "$example" ] || fail "the server's package has no nginx example (usr/share/doc/tarvo-server/examples/nginx.conf)"
cmp -s "$example" packaging/tarvo-server.nginx.conf || fail "the packaged nginx example is not packaging/tarvo-server.nginx.conf"
grep -q 'proxy_set_header Upgrade \$http_upgrade;' "$example" && grep -q 'X-Forwarded-For' "$example" ||
  fail "the packaged nginx example passes no websocket upgrade or no X-Forwarded-For"
if command -v nginx >/dev/null && command -v openssl >/dev/null; then
  # nginx reads the certificate as it reads the file: a throwaway one
  # stands in for the example's.
  mkdir -p "$scratch/nginx/logs"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=tarvo.example.org \
    -keyout "$scratch/nginx/key.pem" -out "$scratch/nginx/cert.pem" >/dev/null 2>&1 ||
    fail "openssl made no certificate for the nginx check"
  sed -e "s|/etc/ssl/certs/tarvo.example.org.pem|$scratch/nginx/cert.pem|" \
      -e "s|/etc/ssl/private/tarvo.example.org.key|$scratch/nginx/key.pem|" "$example" >"$scratch/nginx/site.conf"
  printf 'pid %s/nginx.pid;\nerror_log %s/logs/error.log;\nevents {}\nhttp {\n  include %s/site.conf;\n}\n' \
    "$scratch/nginx" "$scratch/nginx" "$scratch/nginx" >"$scratch/nginx/nginx.conf"
  nginx -t -q -p "$scratch/nginx/" -c "$scratch/nginx/nginx.conf" -e "$scratch/nginx/logs/error.log" ||
    fail "nginx does not read the packaged example"
fi
echo "The server's package installs the nginx example."
# The service's sandbox, as systemd itself rates it (10 is no sandbox at all;
# under 4 is what the unit's restrictions must keep).
unit=$root/usr/lib/systemd/system/tarvo-server.service
[ -f "$unit" ] || unit=$root/lib/systemd/system/tarvo-server.service
command -v systemd-analyze >/dev/null || fail "systemd-analyze is not installed (scripts/setup.sh installs systemd)"
systemd-analyze security --offline=yes --no-pager --threshold=39 "$unit" >"$scratch/security.log" 2>&1 ||
  { cat "$scratch/security.log"; fail "the service's unit exposes more than systemd-analyze's 3.9"; }
echo "The service's unit: $(grep -o 'Overall exposure level.*' "$scratch/security.log")"

# The template for several servers on one computer: the same sandbox as the
# single server's unit, one data folder an instance. systemd checks an
# instance's unit (its program named where the root holds it); no systemd
# runs here, so the instances 1 and 2 are started by the unit's own
# ExecStart line, %i and the paths put in as systemd would put them, each
# with a settings file in its data folder as an instance's is.
template=$root/usr/lib/systemd/system/tarvo-server@.service
[ -f "$template" ] || template=$root/lib/systemd/system/tarvo-server@.service
[ -f "$template" ] || fail "the server's package has no template unit tarvo-server@.service"
own_lines='^(#|Description=|ExecStart=|StateDirectory=|ReadWritePaths=)'
diff <(grep -Ev "$own_lines" "$unit") <(grep -Ev "$own_lines" "$template") >"$scratch/template.diff" ||
  { cat "$scratch/template.diff"; fail "the template unit's hardening is not the service's"; }
for line in 'ExecStart=/usr/bin/tarvo-server --data /var/lib/tarvo-server-%i' 'StateDirectory=tarvo-server-%i' \
            'ReadWritePaths=/var/lib/tarvo-server-%i'; do
  grep -qxF "$line" "$template" || fail "the template unit has no line $line"
done
for example in postgresql-limits.conf postgresql-tarvo.conf tarvo-server-instance.conf; do
  [ -f "$root/usr/share/doc/tarvo-server/examples/$example" ] || fail "the server's package has no example $example"
done
grep -q '^LimitAS=' "$root/usr/share/doc/tarvo-server/examples/postgresql-limits.conf" &&
  grep -q '^temp_file_limit = ' "$root/usr/share/doc/tarvo-server/examples/postgresql-tarvo.conf" ||
  fail "the PostgreSQL examples set no LimitAS or no temp_file_limit"
# The drop-in as systemd reads it beside a stand-in for Debian's
# postgresql@.service: a value it cannot read is only a warning to it.
mkdir -p "$scratch/units/postgresql@.service.d"
printf '[Unit]\nDescription=stand-in for the PostgreSQL cluster %%i\n[Service]\nExecStart=/bin/true\n' \
  >"$scratch/units/postgresql@.service"
cp "$root/usr/share/doc/tarvo-server/examples/postgresql-limits.conf" "$scratch/units/postgresql@.service.d/tarvo-limits.conf"
systemd-analyze verify --man=no "$scratch/units/postgresql@15-main.service" >"$scratch/verify.log" 2>&1
[ -s "$scratch/verify.log" ] && { cat "$scratch/verify.log"; fail "systemd does not read the PostgreSQL drop-in example"; }
sed "s|^ExecStart=/usr/bin/tarvo-server|ExecStart=$root/usr/bin/tarvo-server|" "$template" >"$scratch/units/tarvo-server@.service"
systemd-analyze verify --man=no "$scratch/units/tarvo-server@1.service" >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log"; fail "systemd-analyze does not verify an instance of the template unit"; }
systemd-analyze security --offline=yes --no-pager --threshold=39 "$scratch/units/tarvo-server@1.service" \
  >"$scratch/security.log" 2>&1 ||
  { cat "$scratch/security.log"; fail "the template unit exposes more than systemd-analyze's 3.9"; }
exec_line=$(sed -n 's/^ExecStart=//p' "$template")
# With the tests' PostgreSQL (scripts/pg_test.sh) the two share a fresh
# database as a team's servers do; the password goes in a file, as the
# instance's settings example has it.
team_store=""
if [ -n "${TARVO_TEST_PG:-}" ] && command -v psql >/dev/null; then
  if psql "$TARVO_TEST_PG" -qc "CREATE DATABASE tarvo_package_check_$$" >/dev/null 2>&1; then
    team_db=tarvo_package_check_$$
    pg_password=$(sed -n 's|^postgresql://[^:]*:\([^@]*\)@.*|\1|p' <<<"$TARVO_TEST_PG")
    team_store=$(sed -e 's|^\(postgresql://[^:]*\):[^@]*@|\1@|' -e "s|/[^/]*\$|/$team_db|" <<<"$TARVO_TEST_PG")
    printf '%s\n' "$pg_password" >"$scratch/store-password"
    chmod 0600 "$scratch/store-password"
  fi
fi
instance_ports=()
for instance in 1 2; do
  command=${exec_line//%i/$instance}
  command=${command//\/usr\/bin\//$root\/usr\/bin\/}
  command=${command//\/var\/lib\//$root\/var\/lib\/}
  folder=$root/var/lib/tarvo-server-$instance
  install -d -m 0700 "$folder"
  printf 'port = 0\ntrusted-proxy = 127.0.0.1\n' >"$folder/tarvo-server.conf"
  if [ -n "$team_store" ]; then
    printf 'store = "%s"\nstore-password-file = %s\n' "$team_store" "$scratch/store-password" >>"$folder/tarvo-server.conf"
  fi
  chmod 0600 "$folder/tarvo-server.conf"
  read -r -a words <<<"$command"
  log=$scratch/instance-$instance.log
  tarvo_server_start "$log" "${words[@]}" || { cat "$log"; fail "instance $instance of the template did not listen"; }
  instance_pids+=("$tarvo_server_pid")
  instance_ports+=("$tarvo_server_port")
done
[ "${instance_ports[0]}" != "${instance_ports[1]}" ] || fail "the two instances listen on one port"
for n in 0 1; do
  tarvo_server_greets "${instance_ports[$n]}" || fail "instance $((n + 1)) did not answer a websocket handshake"
  # Its running file names it and its port in its own folder, whichever the store.
  [ "$(cat "$root/var/lib/tarvo-server-$((n + 1))/tarvo-server.pid" 2>/dev/null)" = "${instance_pids[$n]} ${instance_ports[$n]}" ] ||
    fail "instance $((n + 1)) does not run in its own folder: $(cat "$scratch/instance-$((n + 1)).log")"
done
if [ -n "$team_store" ]; then
  # One account and its sessions for both: signed in on either, the
  # session holds on the other.
  password_file=$(ls "$root"/var/lib/tarvo-server-[12]/admin-password.txt 2>/dev/null | head -n 1)
  [ -n "$password_file" ] || fail "neither instance made the first account on the shared store"
  admin_password=$(sed -n 's/^password: //p' "$password_file")
  cookie=$(curl -s -o /dev/null -D - --data-urlencode user=admin --data-urlencode "password=$admin_password" \
             "http://127.0.0.1:${instance_ports[0]}/ds/signin" | sed -n 's/^[Ss]et-[Cc]ookie: \(tarvo_session=[^;]*\).*/\1/p')
  [ -n "$cookie" ] || fail "instance 1 did not sign in the shared store's admin"
  # Signed in, the page lists the account's dashboards with a way to sign
  # out; anyone else gets the sign-in form.
  curl -s -H "Cookie: $cookie" "http://127.0.0.1:${instance_ports[1]}/ds/" >"$scratch/other.html"
  grep -q 'id="signout"' "$scratch/other.html" ||
    fail "a session made on instance 1 does not hold on instance 2: $(head -c 300 "$scratch/other.html")"
  curl -s "http://127.0.0.1:${instance_ports[1]}/ds/" | grep -q 'id="signout"' &&
    fail "instance 2 shows a stranger the signed-in page"
  echo "The two instances share the store $team_store: a session made on one holds on the other."
fi
for n in 0 1; do
  kill -TERM "${instance_pids[$n]}"
  wait "${instance_pids[$n]}" || fail "instance $((n + 1)) did not stop cleanly"
done
instance_pids=()
echo "The template unit verifies ($(grep -o 'Overall exposure level.*' "$scratch/security.log")); its instances 1 and 2 served on ports ${instance_ports[*]} and stopped."

# The server, on a fresh data folder in the root, on a free port.
data=$root/var/lib/tarvo-server
log=$scratch/server.log
started=yes
tarvo_server_start "$log" "$root/usr/bin/tarvo-server" --data "$data" --port 0 || started=no
server_pid=$tarvo_server_pid
port=$tarvo_server_port
cat "$log"
[ "$started" = yes ] || fail "the unpacked tarvo-server did not listen"
tarvo_server_greets "$port" || fail "the unpacked tarvo-server did not answer a websocket handshake"
# The web pages' files come from the root's share/tarvo/web: each of the
# page's folder (the page and the modules it loads), the keys' list aside.
page_files=$(cd "$(dirname "$0")/../dataserver/web" && ls | grep -vx model-keys.json | sed 's|^|web/|')
for file in $page_files favicon.ico; do
  web_status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$file")
  [ "$web_status" = 200 ] || fail "the unpacked tarvo-server did not serve its page's /$file (HTTP $web_status)"
done
[ "$(stat -c %a "$data/admin-password.txt" 2>/dev/null)" = 600 ] || fail "the first password is not in a file only its owner reads"
if grep -q "$(sed -n 's/.*password: //p' "$data/admin-password.txt")" "$log"; then
  fail "the first password is in the server's output"
fi
kill -TERM "$server_pid"
wait "$server_pid"
status=$?
server_pid=""
[ "$status" -eq 0 ] || fail "the unpacked tarvo-server did not stop cleanly (status $status)"
echo "The unpacked tarvo-server served on port $port and stopped."

# Its web files gone (the package removed under it, or the server run away
# from its installation): it says so at its start and answers a dashboard's
# page with an error instead of a page that never loads.
mv "$root/usr/share/tarvo/web" "$scratch/web"
log=$scratch/server-without-web.log
started=yes
tarvo_server_start "$log" "$root/usr/bin/tarvo-server" --data "$data" --port 0 || started=no
server_pid=$tarvo_server_pid
port=$tarvo_server_port
[ "$started" = yes ] || { cat "$log"; fail "the unpacked tarvo-server without its web files did not listen"; }
dash_status=$(curl -s -o "$scratch/dash.html" -w '%{http_code}' "http://127.0.0.1:$port/dash/main/board")
kill -TERM "$server_pid"
wait "$server_pid"
server_pid=""
cat "$log"
grep -q "error: the web pages' files .*/usr/share/tarvo/web: dashboard pages are answered with an error" "$log" ||
  fail "the unpacked tarvo-server did not say that its web files are missing"
[ "$dash_status" = 503 ] && grep -q "cannot show dashboards" "$scratch/dash.html" ||
  fail "without its web files a dashboard's page was not answered with an error (HTTP $dash_status)"
mv "$scratch/web" "$root/usr/share/tarvo/web"
echo "Without its web files the unpacked tarvo-server said so and answered dashboards with an error."

# The program, with its resources found in the root's share/tarvo.
home=$scratch/home
mkdir -p "$home/Documents"
run=("$root/usr/bin/tarvo" -quitafter 30)
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}"); fi
HOME=$home timeout -k 10 300 "${run[@]}" >"$scratch/program.log" 2>&1
status=$?
cat "$scratch/program.log"
[ "$status" -eq 0 ] || fail "the unpacked tarvo ended with status $status"
# The program notes the end it was asked for in the day's log.
find "$home/Documents" -type f -name 'Log_*' -exec grep -q "Quitting after 30 drawn frames" {} + ||
  fail "the unpacked tarvo did not draw its frames"
echo "Package check passed: both packages unpack and run from a scratch root."
