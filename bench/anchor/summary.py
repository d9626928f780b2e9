#!/usr/bin/env python3
"""The table of bench/anchor/run.sh from its results file (tab-separated)."""
import csv
import statistics
import sys
from collections import defaultdict


def number(text):
    """A figure of the results, or not-a-number where a side did not give it."""
    try:
        return float(text)
    except (TypeError, ValueError):
        return float('nan')


def main(path):
    runs = defaultdict(dict)  # (rows, threads, op) -> {(side, round): row}
    with open(path) as f:
        for row in csv.DictReader(f, delimiter='\t'):
            runs[(int(row['rows']), int(row['threads']), row['op'])][(row['side'], int(row['round']))] = row
    med = {}
    lines = []
    header = ('rows', 'threads', 'operation', 'tarvo ms', 'duckdb ms', 'ratio', 'round ratios',
              'cpu ratio', 'tarvo +MB', 'duckdb +MB', 'load', 'answers')
    for key in sorted(runs, key=lambda k: (k[0], k[2], k[1])):
        rows, threads, op = key
        got = runs[key]
        rounds = sorted({r for (_, r) in got})
        t = [float(got[('tarvo', r)]['ms']) for r in rounds if ('tarvo', r) in got]
        d = [float(got[('duckdb', r)]['ms']) for r in rounds if ('duckdb', r) in got]
        if not t or not d:
            lines.append((rows, threads, op, 'missing'))
            continue
        pair = [float(got[('tarvo', r)]['ms']) / float(got[('duckdb', r)]['ms'])
                for r in rounds if ('tarvo', r) in got and ('duckdb', r) in got]
        tm, dm = statistics.median(t), statistics.median(d)
        med[key] = (tm, dm)
        field = 'peak_rss_mb' if op == 'convert' else 'extra_mb'
        tmem = statistics.median(float(got[('tarvo', r)][field]) for r in rounds if ('tarvo', r) in got)
        dmem = statistics.median(float(got[('duckdb', r)][field]) for r in rounds if ('duckdb', r) in got)
        tc = statistics.median(number(got[('tarvo', r)].get('cpu_ms')) for r in rounds if ('tarvo', r) in got)
        dc = statistics.median(number(got[('duckdb', r)].get('cpu_ms')) for r in rounds if ('duckdb', r) in got)
        ta = {got[('tarvo', r)]['answer'] for r in rounds if ('tarvo', r) in got}
        da = {got[('duckdb', r)]['answer'] for r in rounds if ('duckdb', r) in got}
        # The machine's one-minute load as the runs ended (older files have none).
        loads = [number(got[k].get('load')) for k in got]
        loads = [x for x in loads if x == x]
        load = '%.1f-%.1f' % (min(loads), max(loads)) if loads else '-'
        agree = 'agree ' + next(iter(ta)) if ta == da and len(ta) == 1 else 'DIFFER tarvo %s duckdb %s' % (sorted(ta), sorted(da))
        lines.append((rows, threads, op, '%.0f' % tm, '%.0f' % dm, '%.2fx' % (tm / dm),
                      '%.2f-%.2f' % (min(pair), max(pair)), '%.2fx' % (tc / dc), '%.0f' % tmem, '%.0f' % dmem,
                      load, agree))
    print('\t'.join(header))
    for line in lines:
        print('\t'.join(str(x) for x in line))
    print('(ratio: of the median times; round ratios: the range of each round\'s own ratio; cpu ratio: of the'
          ' median processor times of all threads; load: the range of the machine\'s one-minute load as the runs ended; memory: peak resident memory of the whole process for convert,'
          ' otherwise anonymous memory beyond what the process held before the operation)')
    durable(runs)
    # Gains from the fewest to the most threads.
    print('\nrows\toperation\tthreads\ttarvo gain\tduckdb gain')
    combos = defaultdict(dict)
    for (rows, threads, op), value in med.items():
        combos[(rows, op)][threads] = value
    for (rows, op) in sorted(combos):
        by = combos[(rows, op)]
        if len(by) < 2:
            continue
        lo, hi = min(by), max(by)
        print('%d\t%s\t%d->%d\t%.1fx\t%.1fx' % (rows, op, lo, hi, by[lo][0] / by[hi][0], by[lo][1] / by[hi][1]))


def durable(runs):
    """Context lines: Tarvo's convert beside DuckDB's convert into a file-backed database with a CHECKPOINT.

    Only context: the table above compares with the in-memory convert."""
    lines = []
    for key in sorted(runs, key=lambda k: (k[0], k[1])):
        rows, threads, op = key
        got = runs[key]
        if op != 'convert':
            continue
        rounds = sorted({r for (_, r) in got})
        t = [float(got[('tarvo', r)]['ms']) for r in rounds if ('tarvo', r) in got]
        f = [float(got[('duckdb_durable', r)]['ms']) for r in rounds if ('duckdb_durable', r) in got]
        if not t or not f:
            continue
        tc = statistics.median(number(got[('tarvo', r)].get('cpu_ms')) for r in rounds if ('tarvo', r) in got)
        fc = statistics.median(number(got[('duckdb_durable', r)].get('cpu_ms'))
                               for r in rounds if ('duckdb_durable', r) in got)
        ta = {got[('tarvo', r)]['answer'] for r in rounds if ('tarvo', r) in got}
        fa = {got[('duckdb_durable', r)]['answer'] for r in rounds if ('duckdb_durable', r) in got}
        agree = 'agree' if ta == fa and len(ta) == 1 else 'DIFFER tarvo %s duckdb %s' % (sorted(ta), sorted(fa))
        tm, fm = statistics.median(t), statistics.median(f)
        lines.append((rows, threads, '%.0f' % tm, '%.0f' % fm, '%.2fx' % (tm / fm), '%.0f' % tc, '%.0f' % fc, agree))
    if not lines:
        return
    print('\nContext only, not an aim: convert beside DuckDB converting into a file-backed database and a CHECKPOINT'
          ' (on the disk when it ends, as Tarvo\'s converted files are)')
    print('\t'.join(('rows', 'threads', 'tarvo ms', 'duckdb file ms', 'ratio', 'tarvo cpu ms', 'duckdb file cpu ms',
                     'answers')))
    for line in lines:
        print('\t'.join(str(x) for x in line))


if __name__ == '__main__':
    main(sys.argv[1])
