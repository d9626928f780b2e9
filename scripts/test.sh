#!/usr/bin/env bash
# Installs what is missing, builds the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/web_check.sh
build=build/test
# Batched sources, precompiled test headers and line tables only make the
# build from scratch that CI always does far cheaper, and test shards save
# starting one sanitized process per test (cmake/BuildSpeed.cmake says why a
# developer's build leaves them off: it compiles every source alone, so a
# source that compiles only inside its batch shows there). TARVO_CHECK_ALONE
# would check every test and benchmark source alone here too, but costs more
# than CI's time allows.
# The suite is built with clang (the run command's build uses g++), so that
# the fuzz targets link the same libraries: each library is compiled once for
# the tests and the fuzzers, and every source is compiled by both compilers.
compilers=()
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  compilers=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
fi
# The folders' libraries are shared here: the suite's forty executables would
# otherwise each hold a copy of most of them (cmake/BuildSpeed.cmake).
cmake -S . -B "$build" -G Ninja "${compilers[@]}" -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON \
      -DTARVO_TESTS=ON -DTARVO_BENCH=ON -DTARVO_UNITY=ON -DTARVO_PCH=ON \
      -DTARVO_LINE_TABLES=ON -DTARVO_TEST_SHARDS=ON -DTARVO_SHARED_LIBS=ON
started=$SECONDS
cmake --build "$build"
echo "The test build took $(( SECONDS - started )) s and $(du -sh "$build" | cut -f1) of disk"
# Twice as many jobs as processors: every entry counts two of them, a whole
# core, except the program's own tests on a machine of a few cores, which
# spend most of their time waiting for frames and count one
# (tests/CMakeLists.txt).
jobs=$(( 2 * $(nproc) ))
export TZ=UTC
run=(ctest --test-dir "$build" --output-on-failure -j "$jobs")
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}")
fi
# The data server's PostgreSQL store is tested against a real PostgreSQL of
# the run's own, stopped however the run ends. When it cannot start,
# pg_test.sh says so loudly and those tests skip.
source scripts/pg_test.sh start
trap 'source scripts/pg_test.sh stop' EXIT
status=0
"${run[@]}" || status=$?
# The longest entries, which bound the run's time on many cores.
log=$build/Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  echo "The longest test entries (seconds):"
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 } /^Test time = / { printf "%8.1f %s\n", $4, name }' "$log" |
    sort -rn | head -n 12 || true
fi
# A failing shard's output can run to thousands of lines in the middle of the
# log: the failures themselves are repeated here, at its end.
if [ "$status" -ne 0 ]; then
  bash scripts/test_failures.sh "$log"
fi
exit "$status"
