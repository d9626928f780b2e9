#!/usr/bin/env bash
# Compiles library sources each on its own, syntax only, with the run
# command's compiler: the batched builds (the run command's and the tests')
# compile a batch of sources as one, where a source that leans on a header an
# earlier source of its batch included still compiles, and would stop
# compiling once the batches fall differently.
#   check_alone.sh [SINCE]   the sources changed since the commit SINCE,
#                            and those that include a header changed since
#                            then. Default: since the commit the last passing
#                            check here was made on (build/alone/checked), when
#                            HEAD descends from it; else what the last commit
#                            brought (HEAD^1: for a merge, the whole branch).
#   ALL=1 check_alone.sh     every library source (about a core-hour)
# JOBS (default 3) bounds the parallelism. A source not in ccache costs about
# 4 core-seconds: the last 20 commits of main changed or touched 354 sources,
# 12 minutes on 2 cores, where one merge brings a few dozen at most.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/alone
checked=$build/checked
jobs=${JOBS:-3}
mkdir -p build
# Unbatched, and nothing generated: each step only parses its source.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=OFF -DTARVO_UNITY=OFF \
      -DTARVO_SYNTAX_ONLY=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
# The library folders, as cmake/TarvoLibraries.cmake lists them.
folders=$(awk '/^set\(TARVO_FOLDERS/ { on = 1; sub(/^set\(TARVO_FOLDERS/, "") }
               on { done = sub(/\).*/, ""); printf "%s ", $0; if (done) exit }' cmake/TarvoLibraries.cmake)
is_library_source() {
  local top=${1%%/*}
  case "$1" in */main.cpp) return 1 ;; esac
  for folder in $folders; do
    [ "$folder" = "$top" ] && return 0
  done
  return 1
}
sources=()
if [ "${ALL:-0}" = 1 ]; then
  for folder in $folders; do
    while IFS= read -r source; do
      is_library_source "$source" && sources+=("$source")
    done < <(find "$folder" -name '*.cpp' | sort)
  done
else
  since=${1:-}
  if [ -z "$since" ] && [ -f "$checked" ]; then
    last=$(cat "$checked")
    git merge-base --is-ancestor "$last" HEAD 2>/dev/null && since=$last
  fi
  if [ -z "$since" ]; then
    if git rev-parse -q --verify HEAD^1 >/dev/null; then
      since=HEAD^1
    else
      since=$(git hash-object -t tree /dev/null) # the first commit: all of it
    fi
  fi
  echo "Library sources changed since $(git rev-parse --short "$since")"
  declare -A chosen=()
  while IFS= read -r path; do
    [ -f "$path" ] || continue
    case "$path" in
      *.cpp) is_library_source "$path" && chosen[$path]=1 ;;
      *.h)
        while IFS= read -r user; do
          is_library_source "$user" && chosen[$user]=1
        done < <(grep -rlF "#include \"$path\"" $folders --include='*.cpp' || true)
        ;;
    esac
  done < <(git diff --name-only "$since" --)
  sources=("${!chosen[@]}")
fi
head=$(git rev-parse HEAD)
if [ ${#sources[@]} -eq 0 ]; then
  echo "No library source to check"
  [ -n "$(git status --porcelain --untracked-files=no)" ] || echo "$head" > "$checked"
  exit 0
fi
objects=()
for source in "${sources[@]}"; do
  # The engine's sources of a folder are its object library's
  # (cmake/TarvoLibraries.cmake), the others its library's.
  object="CMakeFiles/tarvo_engine_${source%%/*}.dir/$source.o"
  grep -qF "build $object:" "$build/build.ninja" || object="CMakeFiles/tarvo_${source%%/*}.dir/$source.o"
  objects+=("$object")
done
echo "Compiling ${#sources[@]} library sources each on its own"
started=$SECONDS
# -k 0: every source is tried; the failures are listed at the end.
if ninja -C "$build" -k 0 -j "$jobs" "${objects[@]}" > "$build.log" 2>&1; then
  echo "Every source compiles alone ($(( SECONDS - started )) s)"
  # Only a clean tree's pass stands for its commit.
  [ -n "$(git status --porcelain --untracked-files=no)" ] || echo "$head" > "$checked"
  exit 0
fi
grep -E "^FAILED:|error:" "$build.log" | head -n 40
echo "Sources that compile only inside their batch: see $build.log"
exit 1
