#!/usr/bin/env bash
# Checks that the program folders (TARVO_FOLDERS in cmake/TarvoLibraries.cmake)
# write to standard output or standard error only through the reporting path
# (core/basics/Report.cpp): a printf, a std::cout or a write to file descriptor 2
# elsewhere would reach no log and no one who started the program from a
# menu. tarvo-server's main hands std::cout to the server as the stream its
# commands answer on (a password it made must never go into a log).
# Prints each such line and fails when there is one.
#   bash scripts/check_console.sh [REPOSITORY]
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
lists=cmake/TarvoLibraries.cmake
[ -f "$lists" ] || { echo "check_console: no $lists under $root" >&2; exit 2; }
# The library folders and the programs' top folders (TARVO_TOP_FOLDERS).
folders=$(awk '/^[ \t]*set\(TARVO_(FOLDERS|TOP_FOLDERS)[ \t]/ { on = 1; sub(/^[ \t]*set\(TARVO_[A-Z_]*/, "") }
               on { done = sub(/\).*/, ""); printf "%s ", $0; if (done) on = 0 }' "$lists")
dirs=()
for folder in $folders; do
  [ -d "$folder" ] && dirs+=("$folder")
done
[ ${#dirs[@]} -gt 0 ] || { echo "check_console: none of the folders exists under $root" >&2; exit 2; }
allowed='^(core/basics/Report\.cpp|serverengine/main\.cpp):'

# A call of the C library's console writers (not snprintf and its kin), the
# standard streams, or a write to descriptor 1 or 2.
not_name='(^|[^A-Za-z0-9_.>])'
pattern="${not_name}(std::)?(printf|vprintf|puts|putchar|perror)[[:space:]]*\("
pattern+="|${not_name}(std::)?(fprintf|vfprintf|fputs|fputc|putc|fwrite|fflush)[[:space:]]*\([^;]*\b(stdout|stderr)\b"
pattern+="|\bstd::(cout|cerr|clog|wcout|wcerr)\b"
pattern+="|::write[[:space:]]*\([[:space:]]*[12][[:space:]]*,|\b(write|dprintf)[[:space:]]*\([[:space:]]*(STDOUT_FILENO|STDERR_FILENO)\b"
pattern+="|\bfileno[[:space:]]*\([[:space:]]*(stdout|stderr)"

found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inl' \
             "$pattern" "${dirs[@]}" \
        | grep -vE "$allowed" \
        | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*|/\*)' || true)
if [ -n "$found" ]; then
  echo "$found"
  echo "check_console: these lines write to the console outside the reporting path (core/basics/Report.h)"
  exit 1
fi
echo "check_console: the program folders write to the console only through the reporting path"
