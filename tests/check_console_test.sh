#!/usr/bin/env bash
# The console check (scripts/check_console.sh) on a small tree: the reporting
# path's own writes, a commented-out printf and snprintf into a buffer pass;
# each kind of direct console write fails it with its file and line.
#   bash tests/check_console_test.sh scripts/check_console.sh
set -euo pipefail
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/check_cases.sh"

make_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/cmake" "$scratch/tree/core/basics" "$scratch/tree/serverengine" "$scratch/tree/pages" \
           "$scratch/tree/tests/pages"
  cd "$scratch/tree"
  printf 'set(TARVO_FOLDERS core\n                  pages)\nset(TARVO_TOP_FOLDERS serverengine)\n' > cmake/TarvoLibraries.cmake
  printf 'void W() { std::fwrite(line.data(), 1, line.size(), stderr); }\n' > core/basics/Report.cpp
  printf 'int main() { return Serve(std::cin, std::cout); }\n' > serverengine/main.cpp
  printf '// printf("a comment");\nvoid F(char* b) { std::snprintf(b, 4, "%%d", 1); sprintf(b, "x"); }\n' > pages/Page.cpp
  printf 'void T() { std::cout << "a test may print"; }\n' > tests/pages/Page_test.cpp
}

make_tree
expect "clean tree" pass

# name | line added to pages/Page.cpp (line 3) or to the file named
while IFS='|' read -r name file line; do
  make_tree
  printf '%s\n' "$line" >> "$file"
  expect "$name" "$file:3:"
done <<'CASES'
printf|pages/Page.cpp|void G() { printf("%d", 1); }
std::printf|pages/Page.cpp|void G() { std::printf("x"); }
puts|pages/Page.cpp|void G() { puts("x"); }
perror|pages/Page.cpp|void G() { perror("open"); }
fprintf to stderr|pages/Page.cpp|void G() { std::fprintf(stderr, "x"); }
fputs to stdout|pages/Page.cpp|void G() { fputs(text, stdout); }
fwrite to stdout|pages/Page.cpp|void G() { std::fwrite(p, 1, n, stdout); }
std::cout|pages/Page.cpp|void G() { std::cout << 1; }
std::cerr|pages/Page.cpp|void G() { std::cerr << 1; }
write to descriptor 2|pages/Page.cpp|void G() { ::write(2, p, n); }
write to STDOUT_FILENO|pages/Page.cpp|void G() { write(STDOUT_FILENO, p, n); }
CASES

make_tree
printf 'void G() { std::cout << 1; }\n' >> serverengine/Serve.cpp
expect "a server source that is not main" "serverengine/Serve.cpp:1:"

make_tree
rm -rf core serverengine pages
status=0
bash "$check" "$scratch/tree" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAIL no folder: wanted status 2, got $status"; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "check_console behaves on every case"
