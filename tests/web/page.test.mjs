// The page's own workings around the panes, each alone: node --test.
/* global globalThis */
import { test } from "node:test";
import assert from "node:assert/strict";

import { answered, apiAddress, asker, reloadOnce, whenStale } from "../../dataserver/web/dom.mjs";
import { movedPanes, paneStyle, roomStyle } from "../../dataserver/web/layout.mjs";

test("a request's address names the dashboard in its own escapes", () => {
  assert.equal(apiAddress("main", "Q3", "dash"), "/web/api/dash/main/Q3");
  assert.equal(apiAddress("main", "Sales & costs", "chart", 4), "/web/api/chart/main/Sales%20%26%20costs/4");
  assert.equal(apiAddress("a/b", "x?y", "asset", "logo.png"), "/web/api/asset/a%2Fb/x%3Fy/logo.png");
  // The query in its escapes, the entries without a value (the version
  // before the model came) left out.
  assert.equal(apiAddress("main", "Q3", "rows", 2, { offset: 100, count: 100, v: "ab12" }),
               "/web/api/rows/main/Q3/2?offset=100&count=100&v=ab12");
  assert.equal(apiAddress("main", "Q3", "dash", undefined, { w: 1200, h: 800, v: "" }), "/web/api/dash/main/Q3?w=1200&h=800");
  assert.equal(apiAddress("main", "Q3", "card", 0, { v: "a&b=c" }), "/web/api/card/main/Q3/0?v=a%26b%3Dc");
  assert.equal(apiAddress("main", "Q3", "widget", undefined, { v: null }), "/web/api/widget/main/Q3");
});

test("the panes a resize draws again are given the answers that do not depend on their size, and ask for the rest", async () => {
  const asked = [];
  const answers = { "/card": [200, { show: "card", value: "7" }], "/chart": [200, { show: "chart", kind: "bar", content: [0, 0, 10, 10] }],
                    "/venn": [200, { show: "chart", kind: "venn" }], "/gone": [500, { error: "no" }] };
  const saved = globalThis.fetch;
  globalThis.fetch = (url) => {
    asked.push(url);
    const [code, j] = answers[url];
    return Promise.resolve(new Response(JSON.stringify(j), { status: code }));
  };
  try {
    const page = asker();
    const chart = (j) => j.show === "chart" && !j.content;
    const first = await page.ask("/card", "card/0");
    assert.deepEqual(first, { ok: true, j: { show: "card", value: "7" } });
    await page.ask("/chart", "chart/1", chart);
    await page.ask("/venn", "chart/2", chart);
    await page.ask("/gone", "card/3");
    await new Promise((done) => setTimeout(done, 0));
    first.j.value = "changed by its drawing";
    asked.length = 0;
    const again = [];
    page.reuse(() => {
      again.push(page.ask("/card", "card/0"), page.ask("/chart", "chart/1", chart), page.ask("/venn", "chart/2", chart),
                 page.ask("/gone", "card/3"), page.ask("/card", undefined));
    });
    const got = await Promise.all(again);
    assert.deepEqual(asked, ["/chart", "/gone", "/card"], "a chart laid out for its room, a failed answer and one without a key");
    assert.deepEqual(got[0], { ok: true, j: { show: "card", value: "7" } }, "the answer as it came, not as a drawing changed it");
    assert.deepEqual(got[2].j, { show: "chart", kind: "venn" });
    assert.equal(got[3].ok, false);
    // Outside a resize every pane asks: a widget's move draws its panes from new answers.
    asked.length = 0;
    await page.ask("/card", "card/0");
    assert.deepEqual(asked, ["/card"]);
  } finally {
    // eslint-disable-next-line require-atomic-updates
    globalThis.fetch = saved;
  }
});

test("a pane stands in the box the server placed it in, with its own look", () => {
  const model = { hasBorder: true, borderSize: 2, borderColor: "#000000" };
  assert.deepEqual(paneStyle(model, { color: "#ffeedd", fontColor: "#112233", outlineColor: "#ff0000", outlineThickness: 3 },
                             [10, 20.5, 300, 150]),
                   { left: "10px", top: "20.5px", width: "300px", height: "150px", backgroundColor: "#ffeedd", color: "#112233",
                     border: "2px solid #000000", outline: "3px solid #ff0000" });
  // No colours, no border, an outline of no thickness: none of them.
  assert.deepEqual(paneStyle({ hasBorder: false }, { color: null, fontColor: null, outlineColor: "#ff0000", outlineThickness: 0 },
                             [0, 0, 1, 1]),
                   { left: "0px", top: "0px", width: "1px", height: "1px" });
  // A chart's pane keeps its whole box: its border is drawn over its edge.
  assert.equal(paneStyle(model, { show: "chart" }, [0, 0, 300, 150]).boxShadow, "inset 0 0 0 2px #000000");
  assert.equal(paneStyle(model, { show: "chart" }, [0, 0, 300, 150]).border, undefined);
  // A fitted dashboard's pane holds its contents in the dashboard's own
  // units and is drawn at the scale into its box.
  assert.deepEqual(paneStyle({ hasBorder: false, scale: 0.5 }, {}, [40, 20, 300, 150]),
                   { left: "40px", top: "20px", width: "600px", height: "300px", transform: "scale(0.5)", transformOrigin: "0 0" });
  for (const scale of [1, 0, -2, NaN, undefined, "2"])
    assert.equal(paneStyle({ scale: scale }, {}, [0, 0, 300, 150]).width, "300px", "scale " + scale);
});

test("a new placement moves the panes whose boxes changed", () => {
  const before = [[0, 0, 100, 50], [100, 0, 100, 50], [0, 50, 200, 50]];
  assert.deepEqual(movedPanes(before, before.map((b) => b.slice())), []);
  assert.deepEqual(movedPanes(before, [[0, 0, 120, 50], [120, 0, 80, 50], [0, 50, 200, 50]]), [0, 1]);
  assert.deepEqual(movedPanes(before, [[0, 0, 100, 50], [100, 0, 100, 50], [0, 50, 200, 60]]), [2]);
  assert.deepEqual(movedPanes([], [[0, 0, 1, 1]]), [0], "a pane with no box before");
});

test("a chart stands in the part of its box the server says its pane leaves it, else in the whole box", () => {
  const whole = { left: "0px", top: "0px", width: "100%", height: "100%" };
  const cases = [
    [[32.4, 10, 575.2, 295], { left: "32.4px", top: "10px", width: "575.2px", height: "295px" }],
    [[0, 0, 0, 0], { left: "0px", top: "0px", width: "0px", height: "0px" }],
    [undefined, whole], [[1, 2, 3], whole], [[1, 2, -3, 4], whole], [[1, "2", 3, 4], whole], [[1, NaN, 3, 4], whole],
  ];
  for (const [content, style] of cases) assert.deepEqual(roomStyle(content), style, JSON.stringify(content));
});

// A fetch answer as the browser gives one.
const reply = (ok, code, words, text) => ({ ok, status: code, statusText: words, text: () => Promise.resolve(text) });

test("an answer is read as the server's model, or its error in words", async () => {
  const cases = [
    [reply(true, 200, "OK", '{"show":"card","value":"12"}'), { ok: true, j: { show: "card", value: "12" } }],
    [reply(false, 404, "Not Found", '{"error":"No such pane"}'), { ok: false, j: { error: "No such pane" } }],
    [reply(false, 502, "Bad Gateway", "<html>proxy down</html> "), { ok: false, j: { error: "<html>proxy down</html>" } }],
    [reply(false, 503, "Service Unavailable", "{}"), { ok: false, j: { error: "the server answered 503 Service Unavailable" } }],
    [reply(true, 200, "OK", "[1,2]"), { ok: true, j: [1, 2] }],
  ];
  for (const [r, expected] of cases) assert.deepEqual(await answered(r), expected);
});

test("only a refusal that names a newer version is told as one", async () => {
  const told = [];
  whenStale((v) => told.push(v));
  try {
    await answered(reply(false, 409, "Conflict", '{"error":"published again","reload":true,"version":"v2"}'));
    await answered(reply(false, 409, "Conflict", '{"error":"The rows of Sales were not worked out"}'));
    await answered(reply(true, 200, "OK", '{"reload":true,"version":"v3"}'));
    await answered(reply(false, 409, "Conflict", '{"reload":"yes","version":"v4"}'));
    assert.deepEqual(told, ["v2"]);
  } finally {
    whenStale(() => {});
  }
});

test("a page loads again once for each newer version", () => {
  const kept = new Map();
  const storage = { getItem: (k) => (kept.has(k) ? kept.get(k) : null), setItem: (k, v) => kept.set(k, v) };
  let loads = 0;
  const reload = () => { loads++; };
  const key = "tarvo-reloaded:/dash/main/Q3";
  assert.equal(reloadOnce("v2", storage, key, reload), true);
  // The other panes that learn it at the same time, and the page loaded
  // again that is still told so: no second load.
  assert.equal(reloadOnce("v2", storage, key, reload), false);
  assert.equal(loads, 1);
  assert.equal(reloadOnce("v3", storage, key, reload), true, "a version published after");
  assert.equal(reloadOnce("v2", storage, "tarvo-reloaded:/dash/main/Other", reload), true, "another dashboard's page");
  assert.equal(reloadOnce("", storage, key, reload), false, "no version named");
  assert.equal(loads, 3);
});

test("a table's row numbers are as wide as the window's for their last number at the table's scale", async () => {
  const { rowLabelWidth } = await import("../../dataserver/web/panes.mjs");
  const at1 = 16 / 17, half = 1.5 * 12 * 4 / 3 / 17;
  const frame = (scale, rowLabels, borderThickness) => ({ scale, rowLabels, format: { borderThickness } });
  const cases = [[1, frame(at1, true, 1), 35 * at1], [9999, frame(at1, true, 1), 35 * at1],
                 [10000, frame(at1, true, 1), 42 * at1], [1000000, frame(at1, true, 1), 56 * at1],
                 [5, frame(half, true, 1), 35 * half], [0, frame(at1, true, 1), 35 * at1],
                 [5, undefined, 35 * at1], [5, frame(0, true, 1), 35 * at1],
                 [12345, frame(at1, false, 3), 1.5], [12345, frame(at1, false, undefined), 0]];
  for (const [last, f, width] of cases)
    assert.ok(Math.abs(rowLabelWidth(last, f) - width) < 1e-9, last + " at " + JSON.stringify(f) + ": " + rowLabelWidth(last, f));
});

test("a table's column past the widths the server sends is as wide as the window makes one", async () => {
  const { columnWidth } = await import("../../dataserver/web/panes.mjs");
  const frame = { scale: 0.8, widths: [90, 0] };
  assert.equal(columnWidth(frame, 0), 90);
  assert.equal(columnWidth(frame, 1), 120, "no width of its own");
  assert.equal(columnWidth(frame, 5), 120, "past the widths");
  assert.equal(columnWidth({ widths: [] }, 0), 0, "a frame of no scale leaves the column to its values");
});
