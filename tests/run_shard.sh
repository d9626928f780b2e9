#!/usr/bin/env bash
# Runs one shard of a test executable (GoogleTest's own sharding picks the
# tests). A shard that may open windows gets an X display of its own, so shards
# never contend for one display and need not wait for each other.
#   run_shard.sh EXECUTABLE SHARD_INDEX SHARD_COUNT own|shared
set -euo pipefail
exe=$1
export GTEST_SHARD_INDEX=$2
export GTEST_TOTAL_SHARDS=$3
display=$4

if [ "$display" != own ] || ! command -v Xvfb >/dev/null; then
  exec "$exe"
fi

# Xvfb picks a free display number itself and writes it to the descriptor it
# is given, which avoids the race of two shards choosing the same number.
dir=$(mktemp -d)
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
number=""
if ! read -r -t 30 number <"$dir/displayfd" || [ -z "$number" ]; then
  echo "the virtual display did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$number"
status=0
"$exe" || status=$?
exit $status
