#!/usr/bin/env bash
# Builds the test suites of the folders that run threads with ThreadSanitizer
# (clang, TARVO_TSAN) and runs each whole: the thread pool and the log (core),
# the table reader's helper threads (data), the media ingester's jobs
# (media), the segmented compression and the websocket threads (wire), the
# program's connection to the data server and its network threads (client), the
# window's frame loop and the quit signal's watchdog thread (app), the tile store's follow-ups (sheets), the recalculation graph and the threaded
# column kernels (formula), the server connection (server), the data server
# (dataserver), the server's dashboard evaluator and its threads
# (serverengine), the parallel sorts and group-bys (dataframe), the pop-ups'
# pool jobs (interaction), the sectioned import (import), the dashboard
# widgets (dashboards), the data sheet's sort and filter jobs (panes) and the
# server pages' requests (pages). A report fails its test (halt_on_error);
# tests/tsan.supp names only races inside uninstrumented system libraries
# and inside websocketpp's own unlocked accesses, each by the function that
# makes it.
#   tsan.sh [BUILD_DIR] [FOLDER...]   (default build/tsan and every folder above)
# JOBS (default 3) bounds the build's parallelism. The data server's
# PostgreSQL tests run against a throwaway database (scripts/pg_test.sh) and
# skip when PostgreSQL cannot start.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/tsan}
shift || true
jobs=${JOBS:-3}
folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  folders=(core data media wire client app sheets formula server dataserver serverengine dataframe interaction import dashboards panes
           pages)
fi
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "clang is not installed: the ThreadSanitizer run needs it"
  exit 77
fi
# A fresh clone has no build folder yet: the configure log goes beside the
# build directory, so its parent is made first.
mkdir -p "$(dirname "$build")"
# Batches and shared libraries: the sanitized build of most of the program's
# folders is the long part of the run.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DCMAKE_BUILD_TYPE=Debug -DTARVO_TSAN=ON -DTARVO_TESTS=ON -DTARVO_PCH=ON -DTARVO_UNITY=ON \
      -DTARVO_SHARED_LIBS=ON -DTARVO_LINE_TABLES=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
targets=()
for folder in "${folders[@]}"; do
  targets+=("tarvo_${folder}_tests")
done
# The data server's tests start the real server.
for folder in "${folders[@]}"; do
  if [ "$folder" = dataserver ]; then
    targets+=(tarvo-server)
  fi
done
started=$SECONDS
ninja -C "$build" -j "$jobs" "${targets[@]}"
echo "The ThreadSanitizer build took $(( SECONDS - started )) s"
export TZ=UTC
# Frames without their inlined callees: the symbolizer's answer for one
# address of websocketpp's handler chains, inlined frames and all, can pass
# its buffer, and every report after that is named from the wrong answers
# (its suppressions then miss).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 symbolize_inline_frames=0 suppressions=$PWD/tests/tsan.supp"
source scripts/pg_test.sh start
trap 'source scripts/pg_test.sh stop' EXIT
display=()
if [ -z "${DISPLAY:-}" ]; then
  display=(xvfb-run -a -s "-screen 0 1280x800x24")
fi
status=0
failed=()
for folder in "${folders[@]}"; do
  executable=tarvo_${folder}_tests
  echo "== $executable"
  started=$SECONDS
  # From the build folder, as ctest runs them: the program's folder of a
  # test is where its "Data" is.
  if (cd "$build" && "${display[@]}" "./tests/$executable"); then
    echo "== $executable passed in $(( SECONDS - started )) s"
  else
    echo "== $executable FAILED after $(( SECONDS - started )) s"
    failed+=("$executable")
    status=1
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "ThreadSanitizer run failed: ${failed[*]}"
fi
exit "$status"
