// The DuckDB side of one operation of bench/anchor/run.sh, in a process of
// its own: node duck.mjs <op> <file.csv> <threads>. The table is read into
// memory first (timed only for "convert"), then the operation runs and one
// RESULT line gives its time, its answer (as the Tarvo side computes it),
// the peak of anonymous memory beyond what the process held before it and
// the processor time of all its threads.
//
// "convert_durable" (node duck.mjs convert_durable <file.csv> <threads>
// <file.duckdb>) is the convert into a file-backed database followed by a
// CHECKPOINT, so the table is on the disk when it ends, as Tarvo's converted
// files are: a figure of context beside the in-memory convert, which stays
// the one compared.
//
// DuckDB runs with a memory limit of DUCKDB_MEMORY_LIMIT (8GB unless set):
// at 100M rows its table alone is larger than that, and what it keeps
// beyond the limit it spills.
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';

const [op, csv, threads, dbFile] = process.argv.slice(2);
const P = 1000000007n;

function rssAnonKb() {
  const m = readFileSync('/proc/self/status', 'utf8').match(/^RssAnon:\s+(\d+)/m);
  return m ? Number(m[1]) : 0;
}

if (op === 'convert_durable' && !dbFile) {
  console.error('convert_durable needs the database file to write');
  process.exit(2);
}
const instance = await DuckDBInstance.create(op === 'convert_durable' ? dbFile : ':memory:', {
  threads: String(threads),
  memory_limit: process.env.DUCKDB_MEMORY_LIMIT || '8GB',
});
const conn = await instance.connect();
const load = `CREATE TABLE t AS SELECT * FROM read_csv('${csv.replace(/'/g, "''")}')`;
const one = async (sql) => (await conn.runAndReadAll(sql)).getRows()[0];

// The ids in the order of a column, ties in table order as Tarvo's stable
// sort keeps them.
const sortedBy = (column) => ({
  run: `CREATE TEMP TABLE r AS SELECT id FROM t ORDER BY ${column}, id`,
  answer: async () => {
    const [n, c] = await one(`SELECT count(*), sum(((rowid + 1) * id) % ${P}) % ${P} FROM r`);
    return `rows=${n},check=${c}`;
  },
});
// The sum of a value by name, in units of 1/units.
const summed = (value, units) => ({
  run: `CREATE TEMP TABLE g AS SELECT name, sum(${value}) AS s FROM t GROUP BY name`,
  answer: async () => {
    const [n, total, c] = await one(
      `SELECT count(*), sum(s), sum((rn * (s % ${P})) % ${P}) % ${P} FROM ` +
        `(SELECT CAST(round(s * ${units}) AS HUGEINT) AS s, row_number() OVER (ORDER BY name) AS rn FROM g)`);
    return `groups=${n},total=${total},check=${c}`;
  },
});

const ops = {
  convert: { run: load, answer: async () => `rows=${(await one('SELECT count(*) FROM t'))[0]}` },
  convert_durable: {
    run: [load, 'CHECKPOINT'],
    answer: async () => `rows=${(await one('SELECT count(*) FROM t'))[0]}`,
  },
  sort_int: sortedBy('key'),
  sort_id: sortedBy('sid'),
  sort_qty: sortedBy('qty'),
  sort_text: sortedBy('name'),
  distinct: {
    run: 'CREATE TEMP TABLE d AS SELECT count(DISTINCT name) AS n FROM t',
    answer: async () => `rows=${(await one('SELECT n FROM d'))[0]}`,
  },
  like: {
    run: "CREATE TEMP TABLE f AS SELECT id FROM t WHERE name LIKE '%echo%'",
    answer: async () => {
      const [n, s] = await one('SELECT count(*), coalesce(sum(id), 0) FROM f');
      return `rows=${n},idsum=${s}`;
    },
  },
  like_count: {
    run: "CREATE TEMP TABLE f AS SELECT count(*) AS n FROM t WHERE name LIKE '%echo%'",
    answer: async () => `rows=${(await one('SELECT n FROM f'))[0]}`,
  },
  // The price as Tarvo's import stored it (run.sh says which): a 4-byte
  // float, or a double where some value's float would not read back as
  // written, so that both sides add the same values; the sums compared in
  // cents.
  groupby_float: summed(process.env.ANCHOR_PRICE_FLOAT === '1' ? 'CAST(price AS FLOAT)' : 'price', 100),
  // The 4-decimal price as both sides store it, a double, with no cast;
  // the sums compared in ten-thousandths.
  groupby_double: summed('price4', 10000),
  groupby: summed('qty', 1),
};
const job = ops[op];
if (!job) {
  console.error(`unknown operation ${op}`);
  process.exit(2);
}
if (op !== 'convert' && op !== 'convert_durable') await conn.run(load);

const base = rssAnonKb();
let peak = base;
const sampler = setInterval(() => { peak = Math.max(peak, rssAnonKb()); }, 2);
const start = process.hrtime.bigint();
const cpuStart = process.cpuUsage();
for (const sql of [job.run].flat()) await conn.run(sql);
const ms = Number(process.hrtime.bigint() - start) / 1e6;
const cpu = process.cpuUsage(cpuStart);
clearInterval(sampler);
peak = Math.max(peak, rssAnonKb());
const answer = await job.answer();
const maxRssMb = process.resourceUsage().maxRSS / 1024;
console.log(`RESULT op=${op} ms=${ms.toFixed(1)} answer=${answer} extra_mb=${((peak - base) / 1024).toFixed(1)} ` +
  `peak_rss_mb=${maxRssMb.toFixed(1)} cpu_ms=${((cpu.user + cpu.system) / 1000).toFixed(1)} info=-`);
