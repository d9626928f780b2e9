#!/usr/bin/env bash
# The million-row road in the real window, as a user walks it: the release
# build of tarvo under its own virtual display (1280x800) signs in to its own
# tarvo-server, imports a delimited file of N rows and six columns through
# the guided import (preview, review, upload), opens the uploaded table as a
# live sheet, presses Run, makes three Group Sum data nodes, a scatter chart
# of every row on two of its columns, and drops the chart on the dashboard,
# then a line chart of every row, dropped on the same pane in its place.
# After each step it prints the program's resident memory now, the part of
# it that is anonymous (the heap, the software GPU's images and buffers; the
# rest is the pages of files and libraries, which the kernel can take back)
# and its peak, beside the size of the project's stored frames; after each
# drop, what the dashboard's pane added to them. The last line gives the
# walk's peak counted from zero and beyond the empty window, each as a
# multiple of the stored frames.
#
#   bench/road/road_window.sh [rows] [build dir]   (1000000, build/release)
#   TARVO_ROAD_HEAPTRACK=1 bench/road/road_window.sh ...  records the walk's
#   allocations with heaptrack (heaptrack_print reads the file it names:
#   its peak consumers, and as leaks what the window held at the end)
#
# It first starts the window with no project and prints its memory, the
# part of every figure that is not the data's. The clicks are the window's
# places at that screen size, and each step waits until the program and its
# server are back to an idle window's work, at most a time that grows with
# the rows: a step that did not finish in it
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

# TARVO_ROAD_DISPLAY names the virtual display to start (a free one at random).
display=${TARVO_ROAD_DISPLAY:-:$((100 + RANDOM % 800))}
Xvfb "$display" -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
server="$build/tarvo-server"
"$server" --data "$work/server" --add-user ann --access admin --groups "" --email ann@road.invalid >/dev/null
echo road-pw | "$server" --data "$work/server" --set-password ann >/dev/null
"$server" --data "$work/server" --port 0 --workers 2 --log-level warning >"$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
port=""
for _ in $(seq 60); do
  port=$(grep -o 'listening on ws://127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$' || true)
  [ -n "$port" ] && break
  sleep 1
done
[ -n "$port" ] || { echo "the data server did not start"; cat "$work/server.log"; exit 1; }

kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$tarvo/status"; }
export DISPLAY=$display TZ=UTC TARVO_SERVER_ADDRESS=localhost:$port
# The empty window first: a start with no project, its own home, the same
# display; what the road's peak holds beyond it is the data's and the steps'.
mkdir -p "$work/empty-home"
HOME=$work/empty-home "$build/tarvo" >"$work/empty.log" 2>&1 &
tarvo=$!
pids=("$tarvo" "${pids[@]}")
sleep 8
empty_rss=$(kib VmRSS)
empty_anon=$(kib RssAnon)
empty_peak=$(kib VmHWM)
kill -TERM "$tarvo"
wait "$tarvo" 2>/dev/null || true
pids=("${pids[@]:1}")
awk -v r="$empty_rss" -v a="$empty_anon" -v p="$empty_peak" 'BEGIN {printf "%-26s rss %8.1f MiB  anon %8.1f MiB  peak %8.1f MiB\n", "empty window", r / 1024, a / 1024, p / 1024}'

export HOME=$work/home
mkdir -p "$HOME"
if [ -n "${TARVO_ROAD_HEAPTRACK:-}" ]; then
  # Every allocation recorded: tarvo runs as heaptrack's child, whose file
  # is written once tarvo has ended (after the last step).
  heaptrack -o "$work/heaptrack.road" "$build/tarvo" -import "$work/road.csv" >"$work/tarvo.log" 2>&1 &
  wrapper=$!
  pids=("$wrapper" "${pids[@]}")
  tarvo=""
  for _ in $(seq 100); do
    tarvo=$(pgrep -P "$wrapper" -x tarvo || true)
    [ -n "$tarvo" ] && break
    sleep 0.2
  done
  [ -n "$tarvo" ] || { echo "tarvo did not start under heaptrack"; cat "$work/tarvo.log"; exit 1; }
else
  "$build/tarvo" -import "$work/road.csv" >"$work/tarvo.log" 2>&1 &
  tarvo=$!
fi
pids=("$tarvo" "${pids[@]}")
# Processor time (clock ticks) tarvo and the data server have used so far.
busy() {
  local p t=0
  for p in "$tarvo" "$server_pid"; do
    t=$((t + $(awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$p/stat" 2>/dev/null || echo 0)))
  done
  echo "$t"
}
# A step that reads every row may take up to 10 s and 40 s a million rows;
# it is taken as done once the two processes are back to the work of an idle
# window (measured after the start) for three seconds in a row.
idle_rate=0
wait_rows() {
  local limit=$((10 + 40 * rows / 1000000)) quiet=0 last now
  # heaptrack's record of every allocation slows the program some times over.
  [ -n "${TARVO_ROAD_HEAPTRACK:-}" ] && limit=$((limit * 4))
  sleep 2
  last=$(busy)
  for _ in $(seq "$limit"); do
    sleep 1
    now=$(busy)
    if [ $((now - last)) -le $((idle_rate * 3 / 2 + 5)) ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    [ "$quiet" -ge 3 ] && return
  done
}
# Each step keeps its figures in KiB (step_rss, step_anon, step_stored) for
# the comparisons after it.
step() {
  kill -0 "$tarvo" 2>/dev/null || { echo "tarvo ended at: $1"; tail -5 "$work/tarvo.log"; exit 1; }
  local stored
  stored=$(du -sk "$HOME"/Documents/Tarvo/Temp/*/Sheets_Dataframe 2>/dev/null | awk '{s += $1} END {print s + 0}')
  step_rss=$(kib VmRSS)
  step_anon=$(kib RssAnon)
  step_stored=$stored
  awk -v what="$1" -v r="$step_rss" -v a="$step_anon" -v p="$(kib VmHWM)" -v s="$stored" \
    'BEGIN {printf "%-26s rss %8.1f MiB  anon %8.1f MiB  peak %8.1f MiB  stored frames %8.1f MiB\n", what, r / 1024, a / 1024, p / 1024, s / 1024}'
  import -window root "$work/$1.png"
}
# A press is held for hold seconds: a window whose frames take longer than
# a press (a chart sheet of ten million markers on lavapipe) would otherwise
# see the press and its release in one frame, which is no click.
hold=0.1
click() { xdotool mousemove "$1" "$2" mousedown 1; sleep "$hold"; xdotool mouseup 1; sleep "${3:-1}"; }

sleep 8
step start
before=$(busy); sleep 4; idle_rate=$((($(busy) - before) / 4))
click 640 478 4                       # Connect (the page centred in the window)
click 640 266 0.5; xdotool type --delay 50 ann
click 640 340 0.5; xdotool type --delay 50 road-pw
click 640 408; wait_rows; step preview # LOG IN: the import goes on to its preview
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
hold=$((1 + 3 * rows / 10000000))
click 135 717 4; step dashboard
# The scatter's tab dragged onto the dashboard's pane, again while the pane
# is still empty (white where the scatter's points would be): a drag begun
# as the dashboard is first shown can end before the pane takes it.
# drag_tab [tab x] [drop x] [drop y]: the scatter's tab onto the pane's middle.
drag_tab() {
  local from=${1:-540} to_x=${2:-640} to_y=${3:-400}
  xdotool mousemove "$from" 717; sleep 0.5; xdotool mousedown 1; sleep 0.3
  for s in 1 2 3 4 5 6; do
    xdotool mousemove $((from + (to_x - from) * s / 6)) $((717 - (717 - to_y) * s / 6)); sleep 0.3
  done
  sleep 1; xdotool mouseup 1; sleep 3
}
pane_empty() { import -window root -crop 1x1+400+300 txt:- | grep -qi '#FFFFFF'; }
for _ in 1 2 3; do
  drag_tab
  pane_empty || break
done
before_rss=$step_rss
before_anon=$step_anon
wait_rows; step "on the dashboard"
# The chart's pane on the dashboard shares the chart sheet's points: what it
# adds is the pane's own drawing, not a second copy of the series.
awk -v r="$((step_rss - before_rss))" -v a="$((step_anon - before_anon))" -v s="$step_stored" \
  'BEGIN {printf "the dashboard pane added rss %.1f MiB, anon %.1f MiB, beside stored frames of %.1f MiB (%.2f of them)\n", r / 1024, a / 1024, s / 1024, (s > 0 ? a / s : 0)}'
# A line chart of every row (the ids as its labels, the prices as its
# values) dropped on the same pane in the scatter's place, away from the
# pane's split buttons in its middle: it too shares the chart sheet's
# series, labels and X positions.
click 225 717 2                       # the live sheet
click 216 54 1.5; click 216 82 2; click 222 153 3 # Chart, New Chart, Line Plot
click 403 358 0.4; xdotool type --delay 40 '=Preview2!A:A'; xdotool key Tab
click 403 392 0.4; xdotool type --delay 40 '=Preview2!D:D'; xdotool key Tab
click 494 574; wait_rows; step "line chart" # Create
click 135 717 4; wait_rows; step "dashboard again"
before_rss=$step_rss
before_anon=$step_anon
drag_tab 620 400 300
wait_rows; step "line on the dashboard"
awk -v r="$((step_rss - before_rss))" -v a="$((step_anon - before_anon))" -v s="$step_stored" \
  'BEGIN {printf "the line chart in the pane added rss %.1f MiB, anon %.1f MiB, beside stored frames of %.1f MiB (%.2f of them)\n", r / 1024, a / 1024, s / 1024, (s > 0 ? a / s : 0)}'
sleep 10; step settled
peak=$(kib VmHWM)
stored=$(du -sk "$HOME"/Documents/Tarvo/Temp/*/Sheets_Dataframe | awk '{s += $1} END {print s + 0}')
awk -v p="$peak" -v s="$stored" -v e="$empty_rss" 'BEGIN {printf "peak %.1f MiB from zero, %.1f MiB beyond the empty window (%.1f MiB)  stored frames %.1f MiB  ratio from zero %.2f, beyond the empty window %.2f (aim: at most 3 at 1M rows; 10M rows within 4096 MiB)\n", p / 1024, (p - e) / 1024, e / 1024, s / 1024, (s > 0 ? p / s : 0), (s > 0 ? (p - e) / s : 0)}'
if [ -n "${TARVO_ROAD_HEAPTRACK:-}" ]; then
  # Ended without its teardown: what the record lists as not freed
  # (heaptrack_print --print-leaks) is what the settled window held.
  kill -KILL "$tarvo"
  wait "$wrapper" 2>/dev/null || true
  ls "$work"/heaptrack.road.* 2>/dev/null
fi
