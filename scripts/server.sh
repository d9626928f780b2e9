#!/usr/bin/env bash
# Builds an optimised tarvo-server and runs it in the foreground. Arguments go
# to the server (see: bash scripts/server.sh --help); Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF >/dev/null
cmake --build "$build" --target tarvo-server
exec "$build/tarvo-server" "$@"
