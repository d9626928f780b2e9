#!/usr/bin/env bash
# Runs one shard of a test executable (GoogleTest's own sharding picks the
# tests). A shard that may open windows gets an X display of its own
# (own_display.sh), so shards never contend for one display and need not
# wait for each other.
#   run_shard.sh EXECUTABLE SHARD_INDEX SHARD_COUNT own|shared
set -euo pipefail
exe=$1
export GTEST_SHARD_INDEX=$2
export GTEST_TOTAL_SHARDS=$3
display=$4

if [ "$display" != own ]; then
  exec "$exe"
fi
exec bash "$(dirname "$0")/own_display.sh" "$exe"
