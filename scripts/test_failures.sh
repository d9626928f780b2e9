#!/usr/bin/env bash
# Prints what failed in a CTest log: each failing test's name, the assertion
# messages of GoogleTest, sanitizer reports and timeouts, at most 250 lines.
#   test_failures.sh LastTest.log
set -uo pipefail
log=$1
[ -f "$log" ] || { echo "no test log at $log"; exit 0; }
echo
echo "==== failures (from $log) ===="
awk '
  /^[0-9]+\/[0-9]+ Testing: / { test = $0; next }
  /: Failure$/ || /^\[  FAILED  \]/ || /ERROR: (Address|Leak|UndefinedBehavior|Thread)Sanitizer/ ||
  /runtime error:/ || /\*\*\*(Timeout|Exception)/ || /terminate called/ || /Segmentation fault/ ||
  /ERROR: libFuzzer/ || /found a failing input/ || /^Failing input [^ ]+ \(base64\)/ {
    if (test != shown) { print "-- " test; shown = test }
    print
    if ($0 ~ /: Failure$/ || $0 ~ /Sanitizer/ || $0 ~ /libFuzzer/) { left = 8 }
    if ($0 ~ /^Failing input /) { left = 1 }
    next
  }
  left > 0 { print; left-- }
' "$log" | head -n 250
