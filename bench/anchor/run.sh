#!/usr/bin/env bash
# Dataframe operations side by side with DuckDB (its Node client), on the
# same generated CSV, the two sides interleaved and pinned to the same CPUs.
# A benchmark run by hand, not by CI. Two modes:
#   ops   one fresh process per operation and run, the table in memory
#         before the clock starts (Tarvo's stored files read through once,
#         DuckDB's table loaded)
#   road  a user's session: one process imports the CSV, then runs each
#         operation once in turn, the first as it meets the table the import
#         left (nothing read ahead of the clock); DuckDB the same, its load
#         timed as the import
# Every run starts only when the machine has the memory it needs free: the
# script waits for it (MEMORY_WAIT) and skips the run, saying so, when it
# does not come.
#
#   bench/anchor/run.sh [build folder]      (default build/rel; needs the
#                                            tarvo_anchor target, built with
#                                            -DTARVO_BENCH=ON)
# Environment:
#   ROWS="1000000 10000000"   row counts; 100000000 adds the largest size
#                             (about 10 GB of CSV and 8 GB stored in WORK,
#                             and DuckDB holds the table in memory: some
#                             16 GB more while each of its runs lasts)
#   THREADS="1 8"             thread counts; T threads run on CPUs
#   FIRST_CPU=0               FIRST_CPU .. FIRST_CPU+T-1
#   ROUNDS=5                  runs of each operation on each side
#   OPS="convert sort_int sort_id sort_qty sort_text groupby_double groupby_float groupby distinct like_count like"
#                             sort_int: by a 64-bit key over its whole range;
#                             sort_id: by -1e9..1e9; sort_qty: by 1..1000;
#                             groupby_double: SUM of a 4-decimal price (a
#                             double), groupby_float: of a 2-decimal one (as
#                             the import stores it: a float, or a double
#                             where some value's float would not read back
#                             as written), groupby: of an integer, on a text key;
#                             like_count: the count of the matches alone,
#                             like: the matching rows kept
#   MODE=ops                  ops, road, or "ops road"
#   ROAD_OPS="groupby_double groupby distinct like"
#                             the road's operations, in turn after the import
#   DUCKDB_MEMORY_LIMIT=      DuckDB's memory limit; unset, its default (as
#                             its users run it), which every result line
#                             names (info=memory_limit=...)
#   FREE_MB=                  the memory a run needs available (MemAvailable)
#                             before it starts; unset, 2 GB more than the
#                             side's estimate (DuckDB ~110 bytes a row of
#                             its table, Tarvo ~24 bytes a row of import)
#   MEMORY_WAIT=600           seconds to wait for that memory before a run
#                             is skipped
#   WORK=/tmp/tarvo_anchor    CSV files, stored dataframes, DuckDB's client
#   DURABLE=1                 also time DuckDB's convert into a file-backed
#                             database ended by a CHECKPOINT (on the disk
#                             when it ends, as Tarvo's files are): printed
#                             apart as context, never in the ratios; 0: not
#
# Prints, per row count, thread count and operation: the median times, the
# ratio Tarvo / DuckDB of the medians with the range of the rounds' own
# ratios, the memory each side takes beyond what it held before the
# operation (median, anonymous resident memory), the processor time of each
# side (all threads; on a busy machine the wall time shows the load too),
# each side's gain from the fewest to the most threads, and both answers,
# which must agree.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${1:-$repo/build/rel}"
driver="$build/bench/tarvo_anchor"
ROWS="${ROWS:-1000000 10000000}"
THREADS="${THREADS:-1 8}"
FIRST_CPU="${FIRST_CPU:-0}"
ROUNDS="${ROUNDS:-5}"
MODE="${MODE:-ops}"
ROAD_OPS="${ROAD_OPS:-groupby_double groupby distinct like}"
MEMORY_WAIT="${MEMORY_WAIT:-600}"
OPS="${OPS:-convert sort_int sort_id sort_qty sort_text groupby_double groupby_float groupby distinct like_count like}"
WORK="${WORK:-/tmp/tarvo_anchor}"
DURABLE="${DURABLE:-1}"

if [[ ! -x "$driver" ]]; then
  echo "no $driver: build it with -DTARVO_BENCH=ON, e.g. ninja -C $build -j4 tarvo_anchor" >&2
  exit 1
fi
mkdir -p "$WORK"

# DuckDB's Node client in a folder of its own, never a dependency of the
# build, at the one version the figures are compared with (DUCKDB_VERSION
# names another): a folder holding any other is installed afresh.
DUCKDB_VERSION="${DUCKDB_VERSION:-2.0.0-r.1}"
duck="$WORK/duckdb"
installed() { node -p "require('$duck/node_modules/@duckdb/node-api/package.json').version" 2>/dev/null || true; }
if [[ "$(installed)" != "$DUCKDB_VERSION" ]]; then
  mkdir -p "$duck"
  [[ -f "$duck/package.json" ]] || echo '{"name":"tarvo-anchor-duckdb","private":true}' > "$duck/package.json"
  (cd "$duck" && npm install --no-audit --no-fund --save-exact "@duckdb/node-api@$DUCKDB_VERSION" >&2)
fi
cp "$here/duck.mjs" "$duck/duck.mjs"
duckdb_version="$(installed)"
if [[ "$duckdb_version" != "$DUCKDB_VERSION" ]]; then
  echo "DuckDB's Node client $DUCKDB_VERSION did not install (found '${duckdb_version}')" >&2
  exit 1
fi
echo "DuckDB $duckdb_version (Node client @duckdb/node-api)" >&2

cpus() { echo "$FIRST_CPU-$((FIRST_CPU + $1 - 1))"; }

# The memory a side needs available before a run on rows rows, in MB.
needed_mb() { # rows side
  if [[ -n ${FREE_MB:-} ]]; then echo "$FREE_MB"; return; fi
  local per_row=24
  [[ $2 == duckdb* ]] && per_row=110
  echo $(( $1 * per_row / 1048576 + 2048 ))
}
available_mb() { awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo; }
# Waits until the machine has the memory a run needs, at most MEMORY_WAIT
# seconds; false (and a line saying so) when it never had. The machine
# is held safe this way rather than by holding DuckDB under a limit its
# users do not set.
memory_free() { # rows side what
  local need waited=0 have
  need=$(needed_mb "$1" "$2")
  while have=$(available_mb); ((have < need)); do
    if ((waited >= MEMORY_WAIT)); then
      echo "  $2 $3 rows=$1 SKIPPED: $have MB available, $need MB needed" >&2
      return 1
    fi
    ((waited == 0)) && echo "  waiting for $need MB available ($have MB now) before $2 $3 rows=$1" >&2
    sleep 10
    waited=$((waited + 10))
  done
}
max_threads=1
for t in $THREADS; do ((t > max_threads)) && max_threads=$t; done

stamp=$(date -u +%Y%m%dT%H%M%S)
results="$WORK/results_$stamp.tsv"
road_results="$WORK/road_$stamp.tsv"
for file in "$results" "$road_results"; do
  printf 'rows\tthreads\top\tround\tside\tms\tanswer\textra_mb\tpeak_rss_mb\tcpu_ms\tinfo\tload\tmajor_faults\n' > "$file"
done

# Removes a run's files and flushes the removal: the blocks they free are
# given back to the disk (discarded) by the file system's next commit, and a
# durable run that came next would wait for that commit as its own.
forget() {
  rm -rf "$@"
  sync -f "$WORK"
}

# Runs one side once; appends its line to the results.
run_one() { # rows threads op round side
  local rows=$1 threads=$2 op=$3 round=$4 side=$5 line
  local csv="$WORK/data_$rows.csv" stored="$WORK/stored_$rows"
  memory_free "$rows" "$side" "$op" || return 0
  if [[ $side == tarvo ]]; then
    if [[ $op == convert ]]; then
      local fresh="$WORK/convert_${rows}_$$"
      rm -rf "$fresh"
      line="$(taskset -c "$(cpus "$threads")" "$driver" convert "$csv" "$fresh" "$threads" 2>/dev/null | grep '^RESULT' || true)"
      forget "$fresh"
    else
      line="$(taskset -c "$(cpus "$threads")" "$driver" "$op" "$stored" "$threads" 2>/dev/null | grep '^RESULT' || true)"
    fi
  elif [[ $side == duckdb_durable ]]; then
    local db="$WORK/durable_${rows}_$$.duckdb"
    rm -f "$db" "$db.wal"
    line="$(cd "$duck" && taskset -c "$(cpus "$threads")" node duck.mjs convert_durable "$csv" "$threads" "$db" 2>/dev/null | grep '^RESULT' || true)"
    forget "$db" "$db.wal"
  else
    line="$(cd "$duck" && taskset -c "$(cpus "$threads")" node duck.mjs "$op" "$csv" "$threads" 2>/dev/null | grep '^RESULT' || true)"
  fi
  if [[ -z $line ]]; then
    echo "  $side $op rows=$rows threads=$threads round=$round FAILED" >&2
    return
  fi
  record "$rows" "$threads" "$op" "$round" "$side" "$line" "$results"
}

# Appends one RESULT line of a side to a results file.
record() { # rows threads op round side line file
  local rows=$1 threads=$2 op=$3 round=$4 side=$5 line=$6 file=$7
  # One field of the line, "-" when the line has none.
  field() { grep -oE " $1=[^ ]+" <<< "$line" | head -1 | cut -d= -f2- || true; }
  local ms answer extra peak cpu info
  ms="$(field ms)"
  answer="$(field answer)"
  extra="$(field extra_mb)"
  peak="$(field peak_rss_mb)"
  cpu="$(field cpu_ms)"
  info="$(field info)"
  [[ -n $cpu ]] || cpu=-
  # The machine's load as the run ended (the one-minute average): the
  # figures of a busy machine say so beside them.
  # Tarvo's side also gives the operation's major faults: the pages it
  # waited for the disk for.
  local load faults
  load=$(cut -d' ' -f1 /proc/loadavg)
  faults="$(field major_faults)"
  [[ -n $faults ]] || faults=-
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$rows" "$threads" "$op" "$round" "$side" "$ms" "$answer" "$extra" "$peak" "$cpu" "$info" "$load" "$faults" >> "$file"
  echo "  $side $op rows=$rows threads=$threads round=$round: $ms ms ($cpu ms of processor), $answer, +$extra MB ($info; load $load; major faults $faults)" >&2
}

# One road of a side: the import and the road's operations in one process,
# a result line each.
run_road() { # rows threads round side
  local rows=$1 threads=$2 round=$3 side=$4 lines ops
  local csv="$WORK/data_$rows.csv"
  ops=$(tr ' ' ',' <<< "$ROAD_OPS")
  memory_free "$rows" "$side" road || return 0
  if [[ $side == tarvo ]]; then
    local fresh="$WORK/road_${rows}_$$"
    rm -rf "$fresh"
    lines="$(taskset -c "$(cpus "$threads")" "$driver" road "$csv" "$fresh" "$threads" "$ops" 2>/dev/null | grep '^RESULT' || true)"
    forget "$fresh"
  else
    lines="$(cd "$duck" && taskset -c "$(cpus "$threads")" node duck.mjs road "$csv" "$threads" "$ops" 2>/dev/null | grep '^RESULT' || true)"
  fi
  if [[ -z $lines ]]; then
    echo "  $side road rows=$rows threads=$threads round=$round FAILED" >&2
    return
  fi
  local line op
  while IFS= read -r line; do
    op=$(grep -oE ' op=[^ ]+' <<< "$line" | cut -d= -f2)
    record "$rows" "$threads" "$op" "$round" "$side" "$line" "$road_results"
  done <<< "$lines"
}

for rows in $ROWS; do
  csv="$WORK/data_$rows.csv"
  stored="$WORK/stored_$rows"
  # A file of an older generator, without its last columns, is made afresh.
  if [[ -s $csv ]] && ! head -1 "$csv" | grep -q ',key,sid,price4$'; then
    rm -rf "$csv" "$stored"
  fi
  if [[ ! -s $csv ]]; then
    echo "generating $csv" >&2
    "$driver" gen "$rows" "$csv.part" && mv "$csv.part" "$csv"
  fi
  # Stored afresh by a driver built since: the frames are what the import
  # now makes of the file (a column's type among them). A road imports the
  # file itself.
  if [[ " $MODE " == *" ops "* ]] && [[ ! -s $stored/Src.anchor || ! -s $stored.result || $driver -nt $stored/Src.anchor ]]; then
    echo "storing $csv as a dataframe" >&2
    rm -rf "$stored"
    "$driver" convert "$csv" "$stored" "$max_threads" 2>/dev/null | grep '^RESULT' > "$stored.result" || true
  fi
  # DuckDB adds the 2-decimal price as the import stored it: 4-byte floats
  # when the import made it a FLOAT, doubles when a BIG FLOAT (type 5).
  if [[ -s $stored.result ]]; then
    price_type=$(grep -o 'types=[0-9:]*' "$stored.result" | cut -d= -f2 | cut -d: -f3)
    if [[ $price_type == 4 ]]; then export ANCHOR_PRICE_FLOAT=1; else export ANCHOR_PRICE_FLOAT=0; fi
    echo "the price column is stored as type ${price_type:-?} (4 FLOAT, 5 BIG FLOAT)" >&2
  fi
  for threads in $THREADS; do
    if [[ " $MODE " == *" road "* ]]; then
      for ((round = 1; round <= ROUNDS; ++round)); do
        # Each side first in every other round; the file cache holds what
        # the previous side left, as on a machine where both run.
        if ((round % 2)); then
          run_road "$rows" "$threads" "$round" tarvo
          run_road "$rows" "$threads" "$round" duckdb
        else
          run_road "$rows" "$threads" "$round" duckdb
          run_road "$rows" "$threads" "$round" tarvo
        fi
      done
    fi
    [[ " $MODE " == *" ops "* ]] || continue
    for ((round = 1; round <= ROUNDS; ++round)); do
      for op in $OPS; do
        # Interleaved, and each side first in every other round.
        if ((round % 2)); then
          run_one "$rows" "$threads" "$op" "$round" tarvo
          run_one "$rows" "$threads" "$op" "$round" duckdb
        else
          run_one "$rows" "$threads" "$op" "$round" duckdb
          run_one "$rows" "$threads" "$op" "$round" tarvo
        fi
        if [[ $op == convert && $DURABLE != 0 ]]; then
          run_one "$rows" "$threads" "$op" "$round" duckdb_durable
        fi
      done
    done
  done
done

limits=$(cut -f11 "$results" "$road_results" | grep -o 'memory_limit=[^ ]*' | sort -u | tr '\n' ' ')
echo "DuckDB $duckdb_version (Node client) at ${limits:-its default memory limit}; CPUs from $FIRST_CPU; $ROUNDS rounds; load now $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ " $MODE " == *" ops "* ]]; then
  echo "== one process per operation (results in $results)"
  python3 "$here/summary.py" "$results"
fi
if [[ " $MODE " == *" road "* ]]; then
  echo "== road: the import, then each operation once, in one process (results in $road_results)"
  python3 "$here/summary.py" "$road_results"
fi
