// The page reads the server's models by the keys of one list,
// dataserver/web/model-keys.json, which the server's writer checks every key
// it writes against: a key the page reads that is not listed never comes,
// and a listed key the page never reads is sent for nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";

const web = new URL("../../dataserver/web/", import.meta.url);
const keys = JSON.parse(readFileSync(new URL("model-keys.json", web), "utf8")).keys;
// The other names the page reads: the browser's, its libraries' (Chart.js,
// Leaflet) and those of its own objects.
const others = JSON.parse(readFileSync(new URL("page-names.json", import.meta.url), "utf8")).names;

// A script without its comments and the texts of its strings, so that only
// code is left.
function codeOf(source) {
  return source
    .replace(/\/\*[\s\S]*?\*\//g, " ")
    .replace(/("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|`(?:[^`\\]|\\.)*`)|\/\/[^\n]*/g, (m, literal) => (literal ? '""' : " "));
}

// The names a script reads as properties: o.name, o?.name and the names a
// destructuring pattern takes ({ a, b: c } = o).
function propertyNames(source) {
  const code = codeOf(source);
  const names = new Set();
  for (const m of code.matchAll(/\??\.\s*([A-Za-z_$][\w$]*)/g)) names.add(m[1]);
  for (const m of code.matchAll(/\{([\w$\s,:]*)\}\s*(?:=[^=>]|\))/g))
    for (const part of m[1].split(",")) {
      const taken = part.split(":")[0].trim();
      if (/^[A-Za-z_$][\w$]*$/.test(taken)) names.add(taken);
    }
  return names;
}

function pageNames() {
  const names = new Set();
  for (const file of readdirSync(web).filter((f) => /\.(js|mjs)$/.test(f)))
    for (const n of propertyNames(readFileSync(new URL(file, web), "utf8"))) names.add(n);
  return names;
}

test("a script's property names are read from its code alone", () => {
  const source = `// pane.comment
    const s = "a.inString"; /* m.block */ const { ok, j: answer } = await r; f(x?.chained, y. spaced);
    fetch(\`/web/\${path}.tpl\`).then(({ status }) => status);`;
  assert.deepEqual([...propertyNames(source)].sort(), ["chained", "j", "ok", "spaced", "status", "then"]);
});

test("every listed key is read by the page and every name the page reads is known", () => {
  const read = pageNames();
  assert.deepEqual(keys.filter((k) => !read.has(k)), [], "listed keys the page never reads");
  const known = new Set([...keys, ...others]);
  assert.deepEqual([...read].filter((n) => !known.has(n)).sort(), [],
                   "names the page reads that are neither model keys nor the browser's or its own");
  assert.deepEqual(others.filter((n) => !read.has(n)), [], "names listed as the page's that it no longer reads");
  assert.deepEqual(others.filter((n) => keys.includes(n)), [], "a model key listed as one of the page's own names");
});
