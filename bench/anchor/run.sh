#!/usr/bin/env bash
# Dataframe operations side by side with DuckDB (its Node client), on the
# same generated CSV, one fresh process per run, the two sides interleaved
# and pinned to the same CPUs. A benchmark run by hand, not by CI.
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
#   DUCKDB_MEMORY_LIMIT=8GB   DuckDB's memory limit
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
max_threads=1
for t in $THREADS; do ((t > max_threads)) && max_threads=$t; done

results="$WORK/results_$(date -u +%Y%m%dT%H%M%S).tsv"
printf 'rows\tthreads\top\tround\tside\tms\tanswer\textra_mb\tpeak_rss_mb\tcpu_ms\tinfo\n' > "$results"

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
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$rows" "$threads" "$op" "$round" "$side" "$ms" "$answer" "$extra" "$peak" "$cpu" "$info" >> "$results"
  echo "  $side $op rows=$rows threads=$threads round=$round: $ms ms ($cpu ms of processor), $answer, +$extra MB" >&2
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
  # now makes of the file (a column's type among them).
  if [[ ! -s $stored/Src.anchor || ! -s $stored.result || $driver -nt $stored/Src.anchor ]]; then
    echo "storing $csv as a dataframe" >&2
    rm -rf "$stored"
    "$driver" convert "$csv" "$stored" "$max_threads" 2>/dev/null | grep '^RESULT' > "$stored.result" || true
  fi
  # DuckDB adds the 2-decimal price as the import stored it: 4-byte floats
  # when the import made it a FLOAT, doubles when a BIG FLOAT (type 5).
  price_type=$(grep -o 'types=[0-9:]*' "$stored.result" | cut -d= -f2 | cut -d: -f3)
  if [[ $price_type == 4 ]]; then export ANCHOR_PRICE_FLOAT=1; else export ANCHOR_PRICE_FLOAT=0; fi
  echo "the price column is stored as type ${price_type:-?} (4 FLOAT, 5 BIG FLOAT)" >&2
  for threads in $THREADS; do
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

echo "DuckDB $duckdb_version (Node client); CPUs from $FIRST_CPU; $ROUNDS rounds; results in $results"
python3 "$here/summary.py" "$results"
