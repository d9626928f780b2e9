// What the chart plugins work out alone: the window's tick spans and the
// faces of a pie label's lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { drawnRecord, gapped, lineSegments, pieLineFaces, pieSlices, ringSlice, tickAcross } from "../../dataserver/web/chart-plugins.mjs";
import { chartConfig } from "../../dataserver/web/chart-config.mjs";

test("a tick spans its length across the axis edge, moved by its shift of half of it", () => {
  // Centred on the edge, all out beyond it, all in before it.
  const cases = [[0, 100, 90, 110], [1, 100, 100, 120], [-1, 100, 80, 100], [0.5, 100, 95, 115], [undefined, 100, 90, 110]];
  for (const [shift, edge, start, end] of cases)
    assert.deepEqual(tickAcross(edge, 20, shift), { start: start, end: end }, String(shift));
});

test("a pie label's primary line is in the label's face, its other lines in the secondary font", () => {
  const bold = 'bold 14px "Open Sans", "DejaVu Sans", sans-serif';
  const plain = '14px "Open Sans", "DejaVu Sans", sans-serif';
  const m = { primaryLines: [0, 1, -1], secondaryFont: { bold: false, italic: false } };
  assert.deepEqual(pieLineFaces(m, 0, 2, bold, 14), [bold, plain], "name over share");
  assert.deepEqual(pieLineFaces(m, 1, 2, bold, 14), [plain, bold], "share over name");
  assert.deepEqual(pieLineFaces(m, 2, 1, bold, 14), [plain], "no primary text");
  assert.deepEqual(pieLineFaces({ primaryLines: [0], secondaryFont: { italic: true } }, 0, 2, bold, 14),
                   [bold, 'italic 14px "Open Sans", "DejaVu Sans", sans-serif']);
  assert.deepEqual(pieLineFaces({}, 0, 2, bold, 14), [bold, bold], "a model without a secondary font");
});

test("a slice is drawn short of the window's gap angle at both ends, and not at all when less than half a degree is left", () => {
  const deg = Math.PI / 180;
  const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) < 1e-12);
  assert.ok(near(gapped(0, 90 * deg, 2 * deg), [2 * deg, 88 * deg]));
  assert.ok(near(gapped(10 * deg, 20 * deg, 0), [10 * deg, 20 * deg]), "no gap");
  assert.ok(near(gapped(0, deg, -1), [0, deg]), "a gap below nothing is none");
  assert.equal(gapped(0, 4.4 * deg, 2 * deg), null, "0.4 degrees left: the window draws no slice");
  assert.ok(gapped(0, 4.6 * deg, 2 * deg), "0.6 degrees left: drawn");
  // The plugin draws each slice between its gapped angles and gives the arc its own back.
  const drawnAt = [];
  const arc = (startAngle, endAngle) => {
    const a = { x: 50, y: 50, startAngle, endAngle, outerRadius: 40,
                getProps() { return { x: this.x, y: this.y, startAngle: this.startAngle, endAngle: this.endAngle, outerRadius: 40 }; },
                draw() { drawnAt.push([this.startAngle, this.endAngle]); } };
    return a;
  };
  const arcs = [arc(0, Math.PI), arc(Math.PI, Math.PI + 3 * deg), arc(Math.PI + 3 * deg, 2 * Math.PI)];
  const graph = { $model: { kind: "pie", gap: deg, series: [] }, chartArea: { left: 0, top: 0, right: 100, bottom: 100 },
                  getDatasetMeta: () => ({ data: arcs }) };
  pieSlices.beforeDatasetsDraw(graph);
  const ctx = { save() {}, restore() {}, translate() {} };
  arcs.forEach((a) => a.draw(ctx, graph.chartArea));
  assert.equal(drawnAt.length, 3);
  assert.ok(near(drawnAt[0], [deg, Math.PI - deg]) && near(drawnAt[1], [Math.PI + deg, Math.PI + 2 * deg]));
  assert.deepEqual([arcs[0].startAngle, arcs[0].endAngle], [0, Math.PI], "the arc keeps its own angles");
  assert.deepEqual(drawnRecord(graph).pushed.map((p) => p.drawn), [true, true, true]);
  graph.$model.gap = 1.4 * deg;
  pieSlices.beforeDatasetsDraw(graph);
  drawnAt.length = 0;
  arcs.forEach((a) => a.draw(ctx, graph.chartArea));
  assert.equal(drawnAt.length, 2, "the small slice is left out, as the window leaves it");
});

test("a doughnut's slice takes the gap's length off each end at both rims, a wider angle at the inner one, as the window's", () => {
  const deg = Math.PI / 180;
  const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) < 1e-12);
  const cases = [
    // start, end, gap, outer, inner, the outer and inner angles (or the apex)
    ["half a ring", 0, 180 * deg, 2 * deg, 100, 50, [2 * deg, 178 * deg], [4 * deg, 176 * deg]],
    ["no gap", 10 * deg, 40 * deg, 0, 100, 50, [10 * deg, 40 * deg], [10 * deg, 40 * deg]],
    ["a thin hole", 0, 90 * deg, 1 * deg, 100, 10, [1 * deg, 89 * deg], [10 * deg, 80 * deg]],
    ["edges that cross before the inner rim", 0, 10 * deg, 2 * deg, 100, 20, [2 * deg, 8 * deg], null, 5 * deg],
    ["no hole", 0, 90 * deg, 2 * deg, 100, 0, [2 * deg, 88 * deg], null, 45 * deg],
  ];
  for (const [what, start, end, gap, outer, inner, outerAngles, innerAngles, apex] of cases) {
    const slice = ringSlice(start, end, gap, outer, inner);
    assert.ok(slice && near(slice.outer, outerAngles), what + ": " + JSON.stringify(slice));
    if (innerAngles) assert.ok(slice.inner && near(slice.inner, innerAngles), what + ": " + JSON.stringify(slice));
    else assert.ok(!slice.inner && Math.abs(slice.apex - apex) < 1e-12, what + ": " + JSON.stringify(slice));
  }
  assert.equal(ringSlice(0, 4.4 * deg, 2 * deg, 100, 50), null, "less than half a degree at the outer rim: none");
  // The plugin draws a ring's slice by that path, its inner arc backwards, in the slice's colour.
  const calls = [];
  const ctx = new Proxy({}, {
    get: (target, key) => (key in target ? target[key] : (...args) => calls.push([key, ...args])),
    set: (target, key, value) => { target[key] = value; calls.push(["set " + String(key), value]); return true; },
  });
  const arc = { x: 50, y: 60, startAngle: 0, endAngle: Math.PI, outerRadius: 40, innerRadius: 20, options: { backgroundColor: "#123456" },
                getProps() { return { x: 50, y: 60, startAngle: 0, endAngle: Math.PI, outerRadius: 40 }; },
                draw() { calls.push(["library draw"]); } };
  const graph = { $model: { kind: "pie", gap: deg, series: [] }, chartArea: { left: 0, top: 0, right: 100, bottom: 100 },
                  getDatasetMeta: () => ({ data: [arc] }) };
  pieSlices.beforeDatasetsDraw(graph);
  arc.draw(ctx, graph.chartArea);
  const arcs = calls.filter(([what]) => what === "arc");
  assert.equal(arcs.length, 2);
  assert.ok(near(arcs[0].slice(1), [50, 60, 40, deg, Math.PI - deg]), JSON.stringify(arcs[0]));
  assert.ok(near(arcs[1].slice(1, 6), [50, 60, 20, Math.PI - 2 * deg, 2 * deg]) && arcs[1][6] === true, JSON.stringify(arcs[1]));
  assert.ok(calls.some(([what, v]) => what === "set fillStyle" && v === "#123456"));
  assert.ok(!calls.some(([what]) => what === "library draw"), "not the library's arc of one angle at both rims");
});

test("a line sent as its segments is drawn by them alone, inside the plot, and not by the chart's own line", () => {
  const calls = [];
  const ctx = new Proxy({}, {
    get: (target, key) => (key in target ? target[key] : (...args) => calls.push([key, ...args])),
    set: (target, key, value) => { target[key] = value; calls.push(["set " + String(key), value]); return true; },
  });
  const series = { color: "#112233", lineSize: 3, segments: [0, 1, 2, 3, 10, 5, 20, 6], y: [], marker: 0 };
  const m = { kind: "line", series: [series, { color: "#445566", y: [1, 2] }] };
  const graph = { $model: m, ctx: ctx, chartArea: { left: 5, top: 6, right: 105, bottom: 86 },
                  scales: { x: { getPixelForValue: (v) => 100 + v }, y: { getPixelForValue: (v) => 200 - v } } };
  lineSegments.beforeDatasetsDraw(graph);
  const drawn = calls.filter(([what]) => what === "moveTo" || what === "lineTo");
  assert.deepEqual(drawn, [["moveTo", 100, 199], ["lineTo", 102, 197], ["moveTo", 110, 195], ["lineTo", 120, 194]]);
  assert.deepEqual(calls.find(([what]) => what === "rect"), ["rect", 5, 6, 100, 80], "clipped to the plot");
  assert.ok(calls.some(([what, v]) => what === "set strokeStyle" && v === "#112233"));
  assert.ok(calls.some(([what, v]) => what === "set lineWidth" && v === 3));
  assert.deepEqual(drawnRecord(graph).segments, [{ series: 0, count: 2 }]);
  // The chart draws the series' points without joining them; a series sent whole keeps its line.
  const config = chartConfig(Object.assign({ x: { values: [1, 2] }, y: {} }, m));
  assert.equal(config.data.datasets[0].showLine, false);
  assert.equal(config.data.datasets[1].showLine, true);
});
