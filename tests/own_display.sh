#!/usr/bin/env bash
# Runs a command with an X display of its own, so that tests that open
# windows never contend for one display and need not wait for each other.
# Without Xvfb the command runs on the display it was given.
#   own_display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
# The software Vulkan driver draws on as many threads as the machine has
# cores: several test programs drawing at once would each take every core
# and starve one another's frames on a loaded machine. Two threads each
# keep them drawing side by side.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi

# Xvfb picks a free display number itself and writes it to the descriptor it
# is given, which avoids the race of two commands choosing the same number.
dir=$(mktemp -d)
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
number=""
if ! read -r -t 60 number <"$dir/displayfd" || [ -z "$number" ]; then
  echo "the virtual display did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$number"
status=0
"$@" || status=$?
exit $status
