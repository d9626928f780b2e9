#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer into its own folder and runs
# each for a bounded time on its seed corpus. Exits 77 (skipped) without clang.
# With --built, the targets are already in BUILD_DIR (a sanitized clang build
# makes them) and are only run.
#   run_fuzzers.sh [--built] SOURCE_DIR BUILD_DIR [SECONDS] [OPTIMISATION, -O1 by default]
set -euo pipefail
built=false
if [ "${1:-}" = --built ]; then
  built=true
  shift
fi
source_dir=$1
build_dir=$2
budget=${3:-60}
optimisation=${4:--O1}

if ! $built; then
  clangxx=$(command -v clang++ || true)
  clangc=$(command -v clang || true)
  if [ -z "$clangxx" ] || [ -z "$clangc" ]; then
    echo "clang is not installed: fuzz targets skipped"
    exit 77
  fi
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
  if ! "$clangxx" -fsanitize=fuzzer,address "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
    echo "clang's fuzzing runtime is not installed: fuzz targets skipped"
    exit 77
  fi

  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  env -u CXXFLAGS -u CFLAGS -u LDFLAGS cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_C_COMPILER="$clangc" -DCMAKE_BUILD_TYPE=None \
    -DTARVO_UNITY=ON -DTARVO_FUZZ_OPT="$optimisation" > "$build_dir.configure.log" 2>&1 \
    || { cat "$build_dir.configure.log"; exit 1; }
  cmake --build "$build_dir" -j 4
fi

# The budget is shared by all targets; each runs at least a few seconds.
targets=("$source_dir"/*_fuzz.cpp)
seconds=$(( budget / ${#targets[@]} ))
if [ "$seconds" -lt 5 ]; then seconds=5; fi

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target" .cpp)
  corpus="$build_dir/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  if [ -d "$source_dir/corpus/$name" ]; then seeds=("$source_dir/corpus/$name"); fi
  echo "== $name: ${seconds}s"
  # New inputs go to the build folder's corpus; the seed folder is only read.
  if ! "$build_dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$build_dir/$name-" "$corpus" "${seeds[@]}"; then
    echo "$name found a failing input (saved under $build_dir/$name-*)"
    status=1
  fi
done
exit $status
