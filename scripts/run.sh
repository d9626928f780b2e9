#!/usr/bin/env bash
# Installs what is missing, builds an optimised Tarvo and starts it. Extra
# arguments go to the program (for example: -new, -import FILE, PROJECT.tvo;
# -quitafter N ends it once N frames are drawn).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF
cmake --build "$build" --target tarvo
echo "Starting Tarvo: $build/tarvo $*"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/tarvo" "$@"
fi
exec "$build/tarvo" "$@"
