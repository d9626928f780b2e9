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
// "road" (node duck.mjs road <file.csv> <threads> <op,op,...>) is a user's
// session: the CSV read into memory (timed, as "convert"), then each
// operation once in turn, each with its RESULT line.
//
// DuckDB runs at its default memory limit, as its users run it, unless
// DUCKDB_MEMORY_LIMIT names one; every RESULT line gives the limit it ran
// under (info=memory_limit=...). run.sh checks the free memory before each
// run instead of holding DuckDB back.
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';

const [op, csv, threads, fourth] = process.argv.slice(2);
const dbFile = op === 'convert_durable' ? fourth : undefined;
const P = 1000000007n;

function rssAnonKb() {
  const m = readFileSync('/proc/self/status', 'utf8').match(/^RssAnon:\s+(\d+)/m);
  return m ? Number(m[1]) : 0;
}

if (op === 'convert_durable' && !dbFile) {
  console.error('convert_durable needs the database file to write');
  process.exit(2);
}
const options = { threads: String(threads) };
if (process.env.DUCKDB_MEMORY_LIMIT) options.memory_limit = process.env.DUCKDB_MEMORY_LIMIT;
const instance = await DuckDBInstance.create(op === 'convert_durable' ? dbFile : ':memory:', options);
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
const limit = String((await one("SELECT current_setting('memory_limit')"))[0]).replace(/\s+/g, '');

// Runs one job, timed, and prints its RESULT line; its temporary table is
// dropped after its answer, for the next job of a road.
async function timed(name, job) {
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
  console.log(`RESULT op=${name} ms=${ms.toFixed(1)} answer=${answer} extra_mb=${((peak - base) / 1024).toFixed(1)} ` +
    `peak_rss_mb=${maxRssMb.toFixed(1)} cpu_ms=${((cpu.user + cpu.system) / 1000).toFixed(1)} info=memory_limit=${limit}`);
  for (const table of ['r', 'g', 'd', 'f']) await conn.run(`DROP TABLE IF EXISTS ${table}`);
}

if (op === 'road') {
  const names = (fourth || '').split(',').filter((name) => name && name !== 'convert');
  const unknown = names.filter((name) => !ops[name] || name === 'convert_durable');
  if (unknown.length) {
    console.error(`unknown operation ${unknown.join(', ')}`);
    process.exit(2);
  }
  await timed('convert', ops.convert);
  for (const name of names) await timed(name, ops[name]);
} else {
  const job = ops[op];
  if (!job) {
    console.error(`unknown operation ${op}`);
    process.exit(2);
  }
  if (op !== 'convert' && op !== 'convert_durable') await conn.run(load);
  await timed(op, job);
}
