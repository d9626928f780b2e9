#!/usr/bin/env bash
# The million-row road in the real window, as a user walks it: the release
# build of tarvo under its own virtual display (1280x800) signs in to its own
# tarvo-server, imports a delimited file of N rows and six columns through
# the guided import (preview, review, upload), opens the uploaded table as a
# live sheet, presses Run, makes three Group Sum data nodes, a scatter chart
# of every row on two of its columns, and drops the chart on the dashboard.
# After each step it prints the program's resident memory now and at its
# peak beside the size of the project's stored frames.
#
#   bench/road/road_window.sh [rows] [build dir]   (1000000, build/release)
#
# The clicks are the window's places at that screen size, and each step
# waits a time that grows with the rows: a step that did not finish in it
# shows as a sheet missing from the stored frames or a scatter not drawn
# (the screens are kept beside the log). The aim: a peak of at most 3 times
# the stored frames at a million rows, ten million rows within 4 GB.
set -euo pipefail
rows=${1:-1000000}
build=$(cd "${2:-build/release}" && pwd)
for tool in Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "road_window.sh needs $tool"; exit 2; }
done
work=$(mktemp -d /tmp/tarvo-road.XXXXXX)
echo "the road in the window at $rows rows; screens and logs in $work"
pids=()
stop() { for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; }
trap stop EXIT

# id, name, city, price, qty, day: about 54 bytes a row.
python3 - "$rows" "$work/road.csv" <<'EOF'
import sys
rows, path = int(sys.argv[1]), sys.argv[2]
cities = ["Oslo", "Bergen", "Tromso", "Stavanger", "Trondheim", "Bodo", "Alta"]
with open(path, "w") as out:
    out.write("id,name,city,price,qty,day\n")
    for r in range(rows):
        out.write("%d,customer %06d,%s,%d.%02d,%d,2024-%02d-%02d\n" % (
            r, (r * 7919) % 1000000, cities[r % 7], (r * 31) % 100000, r % 100, (r * 13) % 1000,
            1 + r % 12, 1 + r % 28))
EOF

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
server="$build/tarvo-server"
"$server" --data "$work/server" --add-user ann --access admin --groups "" --email ann@road.invalid >/dev/null
echo road-pw | "$server" --data "$work/server" --set-password ann >/dev/null
"$server" --data "$work/server" --port 0 --workers 2 --log-level warning >"$work/server.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 60); do
  port=$(grep -o 'listening on ws://127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$' || true)
  [ -n "$port" ] && break
  sleep 1
done
[ -n "$port" ] || { echo "the data server did not start"; cat "$work/server.log"; exit 1; }

export DISPLAY=$display HOME=$work/home TZ=UTC TARVO_SERVER_ADDRESS=localhost:$port
mkdir -p "$HOME"
"$build/tarvo" -import "$work/road.csv" >"$work/tarvo.log" 2>&1 &
tarvo=$!
pids=("$tarvo" "${pids[@]}")
# Seconds a step that reads every row may take: 10 s and 40 s a million rows.
wait_rows() { sleep $((10 + 40 * rows / 1000000)); }
kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$tarvo/status"; }
step() {
  kill -0 "$tarvo" 2>/dev/null || { echo "tarvo ended at: $1"; tail -5 "$work/tarvo.log"; exit 1; }
  local stored
  stored=$(du -sk "$HOME"/Documents/Tarvo/Temp/*/Sheets_Dataframe 2>/dev/null | awk '{s += $1} END {print s + 0}')
  awk -v what="$1" -v r="$(kib VmRSS)" -v p="$(kib VmHWM)" -v s="$stored" \
    'BEGIN {printf "%-26s rss %8.1f MiB  peak %8.1f MiB  stored frames %8.1f MiB\n", what, r / 1024, p / 1024, s / 1024}'
  import -window root "$work/$1.png"
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

sleep 8
step start
click 506 400 4                       # Connect
click 640 311 0.5; xdotool type --delay 50 ann
click 640 385 0.5; xdotool type --delay 50 road-pw
click 640 453; wait_rows; step preview # LOG IN: the import goes on to its preview
click 576 58; wait_rows; step review   # NEXT
click 686 58 4                        # UPLOAD: the Upload Table page
click 666 533 0.5; xdotool type --delay 50 road; xdotool key Return; sleep 0.5
click 883 570; wait_rows; wait_rows; step uploaded
click 638 408; wait_rows; step live    # Finish: the live sheet Preview2
click 207 82; wait_rows; step run      # Run
for column in 303 343 363; do         # Group Sum by city, by qty, by day
  click 1195 355 0.5                  # the Global Graph closed
  click 225 717 2; click 153 54       # the live sheet, the Data ribbon
  click 437 82 3                      # New Data Node
  click 563 193; click 405 "$column"; click 639 687; wait_rows
done
step "groupsum nodes"
click 1195 355 0.5; click 225 717 2
click 216 54 1.5; click 216 82 2; click 222 118 3 # Chart, New Chart, Scatter Plot
click 403 392 0.4; xdotool type --delay 40 '=Preview2!A:A'; xdotool key Tab
click 403 426 0.4; xdotool type --delay 40 '=Preview2!D:D'; xdotool key Tab
click 494 574; wait_rows; step scatter # Create
click 135 717 4; step dashboard
# The scatter's tab dragged onto the dashboard's pane, again while the pane
# is still empty (white where the scatter's points would be): a drag begun
# as the dashboard is first shown can end before the pane takes it.
drag_tab() {
  xdotool mousemove 540 717; sleep 0.5; xdotool mousedown 1; sleep 0.3
  for s in 1 2 3 4 5 6; do
    xdotool mousemove $((540 + 100 * s / 6)) $((717 - 317 * s / 6)); sleep 0.3
  done
  sleep 1; xdotool mouseup 1; sleep 3
}
pane_empty() { import -window root -crop 1x1+400+300 txt:- | grep -qi '#FFFFFF'; }
for _ in 1 2 3; do
  drag_tab
  pane_empty || break
done
wait_rows; step "on the dashboard"
sleep 10; step settled
peak=$(kib VmHWM)
stored=$(du -sk "$HOME"/Documents/Tarvo/Temp/*/Sheets_Dataframe | awk '{s += $1} END {print s + 0}')
awk -v p="$peak" -v s="$stored" 'BEGIN {printf "peak %.1f MiB  stored frames %.1f MiB  ratio %.2f (aim: at most 3 at 1M rows; 10M rows within 4096 MiB)\n", p / 1024, s / 1024, (s > 0 ? p / s : 0)}'
