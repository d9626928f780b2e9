#!/usr/bin/env bash
# Checks the one-way order of the sources: a library folder includes only
# itself and the folders before it (TARVO_FOLDERS in cmake/TarvoLibraries.cmake),
# and inside a folder split into rooms (TARVO_ROOMS_<folder>) a room includes
# only itself and the rooms before it. Every source of such a folder lives in
# one of its rooms. tests/<folder> mirrors its folder and is held to the same
# order; its support/ sub-folder, if any, ranks with the folder's first room.
# A folder that names the folders it links (TARVO_USES_<folder>) includes only
# those, and a side folder (TARVO_SIDE_FOLDERS) is included only by a folder
# that names it; tests, which may drive any folder below theirs, are exempt.
# Prints each include against the order and fails when there is one.
#   bash scripts/check_order.sh [REPOSITORY]
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
lists=cmake/TarvoLibraries.cmake
[ -f "$lists" ] || { echo "check_order: no $lists under $root" >&2; exit 2; }

# The set(...) lists of the cmake file as "NAME word word ..." lines.
sets=$(awk '
  /^[ \t]*set\(TARVO_(FOLDERS|SIDE_FOLDERS|TOP_FOLDERS|ROOMS_[A-Za-z0-9_]+|USES_[A-Za-z0-9_]+)[ \t\n]/ { open = 1; line = "" }
  open { line = line " " $0; if ($0 ~ /\)/) { open = 0; gsub(/set\(|\)|#.*$/, "", line); print line } }
' "$lists")
# The programs' top folders (TARVO_TOP_FOLDERS) rank after every library folder.
folders=$(echo "$sets" | awk '$1 == "TARVO_FOLDERS" { $1 = ""; f = $0 } $1 == "TARVO_TOP_FOLDERS" { $1 = ""; t = $0 }
                             END { print f " " t }')
[ -n "$folders" ] || { echo "check_order: $lists sets no TARVO_FOLDERS" >&2; exit 2; }

dirs=()
for folder in $folders; do
  [ -d "$folder" ] && dirs+=("$folder")
  [ -d "tests/$folder" ] && dirs+=("tests/$folder")
done
[ ${#dirs[@]} -gt 0 ] || { echo "check_order: none of the folders exists under $root" >&2; exit 2; }

# Every source with its includes (a source with none still has to be in a room).
{
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inl' \) \
    | sort | sed 's/^/FILE /'
  grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' \
       --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' --include='*.inl' "${dirs[@]}" \
    | sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*$/INCL \1 \2/'
} | FOLDERS="$folders" SETS="$sets" awk '
  BEGIN {
    folders = ENVIRON["FOLDERS"]; sets = ENVIRON["SETS"]
    n = split(folders, f, " ")
    for (i = 1; i <= n; i++) rank[f[i]] = i
    m = split(sets, lines, "\n")
    for (i = 1; i <= m; i++) {
      k = split(lines[i], w, " ")
      if (w[1] == "TARVO_SIDE_FOLDERS") { for (j = 2; j <= k; j++) side[w[j]] = 1; continue }
      if (w[1] == "TARVO_TOP_FOLDERS") continue
      if (w[1] ~ /^TARVO_USES_/) {
        folder = substr(w[1], 12); named[folder] = 1
        for (j = 2; j <= k; j++) uses[folder, w[j]] = 1
        continue
      }
      if (w[1] !~ /^TARVO_ROOMS_/) continue
      folder = substr(w[1], 13)
      rooms[folder] = 1
      for (j = 2; j <= k; j++) room[folder, w[j]] = j - 1
      room[folder, "support"] = 1
    }
    bad = 0
  }
  # The folder, room and whether it is a test of a path under the repository.
  function place(path, out,   p, c, i2) {
    c = split(path, p, "/")
    out["test"] = (p[1] == "tests")
    if (out["test"]) { for (i2 = 1; i2 < c; i2++) p[i2] = p[i2 + 1]; c-- }
    out["folder"] = p[1]
    out["room"] = (c > 2) ? p[2] : ""
  }
  function report(msg) { print msg; bad++ }
  $1 == "FILE" {
    place($2, at)
    if (!(at["folder"] in rooms)) next
    if (at["room"] == "" || !((at["folder"], at["room"]) in room) ||
        (at["room"] == "support" && !at["test"]))
      report($2 ": not in one of the rooms of " at["folder"] "/")
    next
  }
  # A relative include ("./x.h", "../x/y.h") as the path under the
  # repository it names from the including file'"'"'s folder; a test'"'"'s own
  # (tests/<folder>/...) as its folder'"'"'s path, which ranks the same.
  function resolve(file, target,   parts, n, stack, depth, i2, out) {
    n = split(file, parts, "/")
    depth = 0
    for (i2 = 1; i2 < n; i2++) stack[++depth] = parts[i2]
    n = split(target, parts, "/")
    for (i2 = 1; i2 <= n; i2++) {
      if (parts[i2] == "." || parts[i2] == "") continue
      if (parts[i2] == "..") { if (depth > 0) depth--; else return ""; continue }
      stack[++depth] = parts[i2]
    }
    out = ""
    for (i2 = (depth > 1 && stack[1] == "tests") ? 2 : 1; i2 <= depth; i2++) out = out (out == "" ? "" : "/") stack[i2]
    return out
  }
  $1 == "INCL" {
    file = $2; target = $3
    place(file, at)
    if (target ~ /^\.\.?\//) {
      target = resolve(file, target)
      if (target == "") { report(file ": includes " $3 ", which leaves the repository"); next }
    }
    split(target, t, "/")
    if (!(t[1] in rank)) next          # a system, third-party or test-support header
    if (target !~ /\//) next          # beside the file itself
    if (rank[t[1]] > rank[at["folder"]]) {
      report(file ": includes " target ", and " t[1] "/ comes after " at["folder"] "/")
      next
    }
    if (!at["test"] && t[1] != at["folder"]) {
      if ((at["folder"] in named) && !((at["folder"], t[1]) in uses)) {
        report(file ": includes " target ", and " at["folder"] "/ does not use " t[1] "/ (TARVO_USES_" at["folder"] ")")
        next
      }
      if ((t[1] in side) && !((at["folder"], t[1]) in uses)) {
        report(file ": includes " target ", and " t[1] "/ is linked only by the folders that name it")
        next
      }
    }
    if (t[1] != at["folder"] || !(t[1] in rooms)) next
    if (!((at["folder"], at["room"]) in room)) next   # reported as outside the rooms
    c = split(target, tp, "/")
    troom = (c > 2) ? tp[2] : ""
    if (!((t[1], troom) in room)) {
      report(file ": includes " target ", which is in none of the rooms of " t[1] "/")
      next
    }
    if (room[t[1], troom] > room[at["folder"], at["room"]])
      report(file ": includes " target ", and " t[1] "/" troom "/ comes after " t[1] "/" at["room"] "/")
  }
  END {
    if (bad) { print bad " include(s) or file(s) against the folder order (cmake/TarvoLibraries.cmake)"; exit 1 }
  }
'
