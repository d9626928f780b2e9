// The page's own workings around the panes, each alone: node --test.
/* global globalThis */
import { test } from "node:test";
import assert from "node:assert/strict";

import { AGAIN, answered, apiAddress, asker, passing, reloadOnce, request, whenStale } from "../../dataserver/web/dom.mjs";
import { exactRoom, movedPanes, paneSize, paneStyle, roomStyle } from "../../dataserver/web/layout.mjs";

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

// A reply with its headers, as fetch gives one; cut, its body never comes whole.
const full = (code, words, text, headers, cut) => ({
  ok: code >= 200 && code < 300, status: code, statusText: words,
  headers: { get: (header) => (headers || {})[header] || null },
  text: () => (cut ? Promise.reject(new Error("cut off")) : Promise.resolve(text)),
});
const nginxPage = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body><center><h1>502 Bad Gateway</h1></center></body></html>";

// Runs request over the replies in turn (null: no answer at all; the last
// one given again when they run out), on a clock that the pauses move.
async function askedOf(replies, bound, slowFirst) {
  let clock = 0, n = 0;
  const pauses = [], inits = [];
  const got = await request("/web/api/card/main/Q3/0", { method: "POST", body: "pane=S&value=4" }, {
    bound: bound === undefined ? AGAIN.bound : bound,
    fetch: (url, init) => {
      inits.push(init);
      // The first request worked on for that long before its server went.
      if (n === 0 && slowFirst) clock += slowFirst;
      const r = replies[Math.min(n++, replies.length - 1)];
      return r ? Promise.resolve(r) : Promise.reject(new TypeError("Failed to fetch"));
    },
    sleep: (ms) => { pauses.push(ms); clock += ms; return Promise.resolve(); },
    now: () => clock,
  });
  return { got, pauses, asks: n, inits };
}

test("a request no server answered for now is asked again, and the server's own answers are taken as they come", async () => {
  const card = full(200, "OK", '{"show":"card","value":"12"}');
  const good = { ok: true, j: { show: "card", value: "12" } };
  const cases = [
    ["answered at once", [card], good, []],
    ["no answer twice (a server killed, nginx restarting)", [null, null, card], good, [100, 200]],
    ["nginx's own 502 page (no live server)", [full(502, "Bad Gateway", nginxPage), card], good, [100]],
    ["nginx's 504", [full(504, "Gateway Time-out", nginxPage), card], good, [100]],
    ["the listener of a stopping server", [full(503, "Service Unavailable", "The server is stopping: the request was not finished.\n"), card], good, [100]],
    ["the server's refusal of the moment", [full(503, "Service Unavailable", '{"error":"The server is stopping"}', { "Retry-After": "1" }), card], good, [100]],
    ["a reply cut off before its end", [full(200, "OK", "", {}, true), card], good, [100]],
    ["the server's own failure", [full(503, "Service Unavailable", '{"error":"The evaluation failed"}'), card],
     { ok: false, j: { error: "The evaluation failed" } }, []],
    ["a statement the store refused", [full(502, "Bad Gateway", '{"error":"the statement failed"}'), card],
     { ok: false, j: { error: "the statement failed" } }, []],
    ["no such pane", [full(404, "Not Found", '{"error":"No such pane"}'), card], { ok: false, j: { error: "No such pane" } }, []],
  ];
  for (const [what, replies, expected, pauses] of cases) {
    const run = await askedOf(replies);
    assert.deepEqual(run.got, expected, what);
    assert.deepEqual(run.pauses, pauses, what);
    // The same request each time: a widget's value goes again as it went.
    assert.ok(run.inits.every((i) => i.method === "POST" && i.body === "pane=S&value=4"), what);
  }
});

test("a request asked again gives up at its bound and says so in the page's words, never in a balancer's page", async () => {
  const down = await askedOf([full(502, "Bad Gateway", nginxPage)], 3000);
  assert.deepEqual(down.got, { ok: false, lost: true, j: { error: "the server could not be reached (502 Bad Gateway)" } });
  // Pauses that double, all within the bound (the next, 1600, would pass it).
  assert.deepEqual(down.pauses, [100, 200, 400, 800]);
  assert.ok(down.pauses.reduce((a, b) => a + b, 0) <= 3000);
  assert.equal(down.asks, down.pauses.length + 1);
  // A server that worked on the request for long before it went spends
  // none of the bound: the time counts from the first refusal.
  const slow = await askedOf([full(502, "Bad Gateway", nginxPage)], 3000, 19000);
  assert.deepEqual(slow.pauses, [100, 200, 400, 800]);
  const gone = await askedOf([null], 10000);
  assert.deepEqual(gone.got, { ok: false, lost: true, j: { error: "the server could not be reached" } });
  // Doubling up to the longest pause.
  assert.deepEqual(gone.pauses, [100, 200, 400, 800, 1600, 2000, 2000, 2000]);
  assert.ok(!/</.test(down.got.j.error) && !/\n/.test(down.got.j.error));
});

test("only a gateway's or a stopping server's refusal is one of the moment", () => {
  const cases = [
    [502, nginxPage, null, true], [503, "The server is busy: try again in a moment.\n", null, true], [504, "", null, true],
    [503, '{"error":"busy"}', "1", true], [503, '{"error":"The evaluation failed"}', null, false],
    [502, '{"error":"the statement failed"}', null, false], [500, nginxPage, null, false], [404, "", null, false],
    [200, "", null, false], [502, '{"error":"x"}', "1", false],
  ];
  for (const [code, text, after, expected] of cases) assert.equal(passing(code, text, after), expected, code + " " + text);
});

test("a drawing's answers are told once each has been drawn, and whether all came good", async () => {
  const saved = globalThis.fetch;
  const replies = { "/card": full(200, "OK", '{"show":"card","value":"7"}'), "/rows": full(200, "OK", '{"rows":[]}'),
                    "/refused": full(401, "Unauthorized", '{"error":"Sign in first"}') };
  globalThis.fetch = (url) => Promise.resolve(replies[url]);
  try {
    const page = asker();
    const drawn = [];
    const draw = (urls) => () => urls.forEach((u) => page.ask(u).then((a) => drawn.push(u + ":" + a.ok)));
    const good = await page.collect(draw(["/card", "/rows"]));
    assert.deepEqual(good, { good: true, why: "" });
    assert.deepEqual(drawn.sort(), ["/card:true", "/rows:true"], "drawn before the drawing is told done");
    drawn.length = 0;
    const bad = await page.collect(draw(["/card", "/refused"]));
    assert.deepEqual(bad, { good: false, why: "Sign in first" });
    assert.equal(drawn.length, 2);
    assert.deepEqual(await page.collect(() => {}), { good: true, why: "" }, "a drawing that asks nothing");
    // What is asked outside a collected drawing is not counted in one.
    const outside = page.ask("/refused");
    assert.deepEqual(await page.collect(draw(["/card"])), { good: true, why: "" });
    await outside;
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

test("a chart's room is its pane's exact share as the page stated it, less what the page's own parts take beside it", () => {
  const third = 1600 / 3;
  const cases = [
    // [stated, the pane as laid, the part as laid, the room]
    [[third, 300], [533.328, 300], [533.328, 300], [third, 300]],
    [[third, 200.5], [533.328, 200.5], [533.328, 182.5], [third, 182.5], "a note of 18 under the chart"],
    [[400, 300], [400, 300], [400, 300], [400, 300]],
    [[800 / 3, 300], [266.656, 300], [266.656, 279.2], [800 / 3, 279.2], "a title over a diagram"],
    [[third, 300], [533.328, 300], [0, 0], [0, 0], "a part not laid out"],
    [[NaN, 300], [533.328, 300], [533.328, 300], [533.328, 300], "a side stated in no number"],
    [undefined, [533.328, 300], [533.328, 290], [533.328, 290]],
    [[third, 300], [533.328, 300], [540, 310], [third, 300], "a part over its pane takes nothing from it"],
    [[10, 10], [10, 10], [3, 4], [3, 4], "a part smaller both ways"],
    [[third, 300], [400, 300], [400, 280], [400, 280], "a pane given another size since"],
    [[third, 300], [533.36, 300], [533.36, 300], [third, 300], "a pane laid out within a layout step"],
  ];
  for (const [stated, pane, part, room, why] of cases) {
    const got = exactRoom(stated, pane, part);
    assert.ok(got.every((v, k) => Math.abs(v - room[k]) < 1e-9), (why || "") + " " + JSON.stringify([stated, got, room]));
  }
  // A share of a dashboard's width is sent as it stands, not rounded, at
  // any scale the dashboard is drawn at.
  assert.equal(exactRoom([third, 300], [533.328, 300], [533.328, 300])[0], third);
  for (const scale of [1, 0.75, 1.5625])
    assert.ok(Math.abs(paneSize({ scale }, [0, 0, third * scale, 300 * scale])[0] - third) < 1e-9);
  assert.deepEqual(paneSize({}, [10, 20, third, 300]), [third, 300]);
});

// A fetch answer as the browser gives one.
const reply = (ok, code, words, text) => ({ ok, status: code, statusText: words, text: () => Promise.resolve(text) });

test("an answer is read as the server's model, or its error in words", async () => {
  const cases = [
    [reply(true, 200, "OK", '{"show":"card","value":"12"}'), { ok: true, j: { show: "card", value: "12" } }],
    [reply(false, 404, "Not Found", '{"error":"No such pane"}'), { ok: false, j: { error: "No such pane" } }],
    // A balancer's page of HTML is never shown: named by its status alone.
    [reply(false, 502, "Bad Gateway", "<html>\n<head><title>502 Bad Gateway</title></head>\n</html> "),
     { ok: false, j: { error: "the server could not be reached (502 Bad Gateway)" } }],
    [reply(false, 500, "Internal Server Error", "<center>nginx</center>"),
     { ok: false, j: { error: "the server answered 500 Internal Server Error" } }],
    // The listener's own plain words, in one line.
    [reply(false, 503, "Service Unavailable", "The server is busy: try again in a moment.\n"),
     { ok: false, j: { error: "The server is busy: try again in a moment." } }],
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
