#!/usr/bin/env bash
# Runs the README's run command as a new user would: a home of its own with
# only an empty "Documents", the real window (under Xvfb without a DISPLAY),
# until the main window has drawn its first frames. Fails when the program
# does not build, start, draw and end normally, or when its output or its
# logs hold an error line.
#   start_check.sh [FRAMES]
set -uo pipefail
cd "$(dirname "$0")/.."
frames=${1:-60}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
# A developer's compiler cache stays where it is: the new home would start
# an empty one.
if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
  CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null) && export CCACHE_DIR || unset CCACHE_DIR
fi

out=$home/run.out
status=0
# The build as well as the run; a program that never draws its frames is
# ended after the time the build alone could take.
HOME=$home timeout -k 10 3600 bash scripts/run.sh -quitafter "$frames" >"$out" 2>&1 || status=$?

# What the program printed: everything after run.sh's start line.
program=$home/program.out
sed -n '/^Starting Tarvo: /,$p' "$out" >"$program"

# The build's output goes with the home; its compiler warnings are shown
# (CI makes them errors, and then the whole output shows below).
warnings=$(sed '/^Starting Tarvo: /,$d' "$out" | grep -c 'warning:' || true)
if [ "$warnings" -gt 0 ]; then
  echo "==== the run command's build: $warnings compiler warnings"
  sed '/^Starting Tarvo: /,$d' "$out" | grep -A 4 'warning:'
fi

# An error line: what the program, its libraries, Xvfb or a sanitizer print
# when something went wrong.
errors='error|exception|fail|cannot|could not|stopped|abort|segmentation|assert|leak'
problems=()
if [ ! -s "$program" ]; then
  problems+=("the run command did not start the program (see its build output above)")
  cat "$out"
else
  echo "==== the program's output"
  cat "$program"
  if [ "$status" -ne 0 ]; then problems+=("the run command ended with status $status"); fi
  # The program notes the end it was asked for in the day's log.
  if ! find "$home/Documents" -type f -name 'Log_*' -exec grep -q "Quitting after $frames drawn frames" {} + ; then
    problems+=("the program did not draw $frames frames of its main window")
  fi
  if grep -Eiq "$errors" "$program"; then
    problems+=("the program printed an error line: $(grep -Ei "$errors" "$program" | head -n 1)")
  fi
fi
# Its own logs: the day's log in the user folder and the new project's log.
while IFS= read -r -d '' log; do
  echo "==== ${log#"$home"/}"
  cat "$log"
  if grep -Eiq "$errors" "$log"; then
    problems+=("${log#"$home"/} holds an error line: $(grep -Ei "$errors" "$log" | head -n 1)")
  fi
done < <(find "$home/Documents" -type f \( -name 'Log_*' -o -name 'Log.txt' \) -print0)

if [ ${#problems[@]} -ne 0 ]; then
  printf 'Start check failed: %s\n' "${problems[@]}"
  exit 1
fi
echo "Start check passed: the run command built Tarvo, which drew $frames frames and ended cleanly."
