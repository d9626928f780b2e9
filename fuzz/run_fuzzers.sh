#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer into its own folder and runs
# each for a bounded time on its seed corpus. Exits 77 (skipped) without clang.
# With --built, the targets are already in BUILD_DIR (a sanitized clang build
# makes them) and are only run.
#   run_fuzzers.sh [--built] SOURCE_DIR BUILD_DIR [SECONDS] [OPTIMISATION, -O1 by default]
# SECONDS (60 by default) is the fuzzing time all targets share. The run of
# the targets ends by a wall-clock deadline, FUZZ_DEADLINE seconds (three
# times SECONDS by default) after it starts, however loaded the machine: a
# loaded machine spends most of a short run starting and ending the
# instrumented executables, and what the deadline cuts short is reported,
# not failed. FUZZ_JOBS targets run at once (by default a quarter of the
# cores, 1 to 4).
# A target's seed inputs are in corpus/NAME/, the words of its format for
# the mutator in dict/NAME.dict.
# Each target mutates from FUZZ_SEED (1 by default), so that a run tries the
# same inputs in the same order on every machine and a failure comes back
# when run again; a faster machine only gets further along the same
# sequence. FUZZ_SEED=random leaves the choice to libFuzzer, for fuzzing
# beyond what the suite repeats.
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
deadline=${FUZZ_DEADLINE:-$(( 3 * budget ))}
mutation_seed=()
if [ "${FUZZ_SEED:-1}" != random ]; then mutation_seed=(-seed="${FUZZ_SEED:-1}"); fi
jobs=${FUZZ_JOBS:-$(( $(nproc) / 4 ))}
if [ "$jobs" -lt 1 ]; then jobs=1; fi
if [ "$jobs" -gt 4 ]; then jobs=4; fi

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
  rm -rf "$probe"
  trap - EXIT

  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  env -u CXXFLAGS -u CFLAGS -u LDFLAGS cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_C_COMPILER="$clangc" -DCMAKE_BUILD_TYPE=None \
    -DTARVO_UNITY=ON -DTARVO_FUZZ_OPT="$optimisation" > "$build_dir.configure.log" 2>&1 \
    || { cat "$build_dir.configure.log"; exit 1; }
  cmake --build "$build_dir" -j 4
fi

# The budget is shared by all targets; each runs at least a few seconds.
# The deadline counts from here: the build above is not part of it.
end=$(( SECONDS + deadline ))
targets=("$source_dir"/*_fuzz.cpp)
seconds=$(( budget * jobs / ${#targets[@]} ))
if [ "$seconds" -lt 5 ]; then seconds=5; fi
# The targets a deadline cuts short are the last ones: the order turns by
# one target a day, so that a machine that is always loaded still fuzzes
# each of them on some days.
turn=$(( 10#$(date -u +%j) % ${#targets[@]} ))
targets=("${targets[@]:turn}" "${targets[@]:0:turn}")
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One target, its output kept in LOGS/NAME.log. Status 124: ended by the
# deadline.
run_target() {
  local name=$1 left=$(( end - SECONDS )) time=$seconds
  local corpus="$build_dir/corpus/$name" seeds=() dictionary=()
  mkdir -p "$corpus"
  if [ -d "$source_dir/corpus/$name" ]; then seeds=("$source_dir/corpus/$name"); fi
  # A target's words (the keywords of its format) in dict/NAME.dict.
  if [ -f "$source_dir/dict/$name.dict" ]; then dictionary=(-dict="$source_dir/dict/$name.dict"); fi
  # libFuzzer's own limit ends the fuzzing loop before the deadline when it
  # can; the deadline ends the process whatever it is doing then (loading its
  # corpus, say). A single input that runs past -timeout is a failure: it is
  # far above what any input takes, loaded or not.
  if [ "$time" -gt $(( left - 2 )) ]; then time=$(( left - 2 )); fi
  if [ "$time" -lt 1 ]; then time=1; fi
  # New inputs go to the build folder's corpus; the seed folder is only read.
  timeout -k 5 "$left" "$build_dir/$name" "${mutation_seed[@]}" "${dictionary[@]}" -max_total_time="$time" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build_dir/$name-" "$corpus" "${seeds[@]}" \
    > "$logs/$name.log" 2>&1
}

status=0
declare -A running=()
cut=()
skipped=()
failed=()
finish() {
  local pid=$1 name=${running[$1]} code=0
  wait "$pid" || code=$?
  unset "running[$pid]"
  echo "== $name"
  cat "$logs/$name.log"
  case $code in
    0) ;;
    124 | 137) cut+=("$name") ;;
    *)
      failed+=("$name"); status=1
      echo "$name found a failing input (saved under $build_dir/$name-*)"
      # A CI machine's build folder is gone after the run: a small input is
      # printed whole, to be fed to the target again by hand.
      local input
      for input in "$build_dir/$name"-*; do
        if [ -f "$input" ] && [ "$(stat -c %s "$input")" -le 4096 ]; then
          echo "Failing input $(basename "$input") (base64):"
          base64 -w 0 "$input"
          echo
        fi
      done
      ;;
  esac
}
echo "Fuzzing ${#targets[@]} targets, ${seconds} s each, $jobs at a time, until $deadline s have passed"
for target in "${targets[@]}"; do
  name=$(basename "$target" .cpp)
  while [ ${#running[@]} -ge "$jobs" ]; do
    wait -n || true
    for pid in "${!running[@]}"; do
      kill -0 "$pid" 2>/dev/null || finish "$pid"
    done
  done
  if [ $(( end - SECONDS )) -lt 3 ]; then
    skipped+=("$name")
    continue
  fi
  run_target "$name" &
  running[$!]=$name
done
for pid in "${!running[@]}"; do finish "$pid"; done
started=$(( ${#targets[@]} - ${#skipped[@]} ))
echo "Fuzzing: $started of ${#targets[@]} targets ran in $(( SECONDS - end + deadline )) s"
if [ ${#cut[@]} -gt 0 ]; then echo "Ended by the $deadline s deadline: ${cut[*]}"; fi
if [ ${#skipped[@]} -gt 0 ]; then echo "Not started before the $deadline s deadline: ${skipped[*]}"; fi
if [ ${#failed[@]} -gt 0 ]; then echo "Failing inputs found by: ${failed[*]}"; fi
exit $status
