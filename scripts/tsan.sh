#!/usr/bin/env bash
# Builds the threaded parts' tests with ThreadSanitizer (clang, TARVO_TSAN)
# and runs them: the thread pool, the server connection, the threaded column
# kernels and the dashboard widgets. A report fails its test (the test
# environment sets halt_on_error); tests/tsan.supp names only races inside
# uninstrumented system libraries.
#   tsan.sh [BUILD_DIR]        (default build/tsan)
# The build takes a sanitized build of four folders' libraries and tests;
# JOBS (default 4) bounds its parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/tsan}
jobs=${JOBS:-4}
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "clang is not installed: the ThreadSanitizer run needs it"
  exit 77
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DCMAKE_BUILD_TYPE=Debug -DTARVO_TSAN=ON -DTARVO_TESTS=ON -DTARVO_PCH=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
# Each executable with the tests of its folder that run threads.
runs=(
  "tarvo_core_tests:ThreadPool*"
  "tarvo_server_tests:ServerConnect*:ServerNetwork*:ServerRecipeManagerTest.TheBoot*"
  "tarvo_formula_tests:FradEvalThreads*:FradEvalAggregates*"
  "tarvo_dashboards_tests:Widget*"
)
targets=()
for run in "${runs[@]}"; do
  targets+=("${run%%:*}")
done
started=$SECONDS
ninja -C "$build" -j "$jobs" "${targets[@]}"
echo "The ThreadSanitizer build took $(( SECONDS - started )) s"
export TZ=UTC
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
display=()
if [ -z "${DISPLAY:-}" ]; then
  display=(xvfb-run -a -s "-screen 0 1280x800x24")
fi
status=0
started=$SECONDS
for run in "${runs[@]}"; do
  executable=${run%%:*}
  filter=${run#*:}
  echo "== $executable --gtest_filter=$filter"
  "${display[@]}" "$build/tests/$executable" --gtest_filter="$filter" || status=1
done
echo "The ThreadSanitizer tests took $(( SECONDS - started )) s"
exit "$status"
