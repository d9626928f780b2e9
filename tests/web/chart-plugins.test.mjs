// What the chart plugins work out alone: the window's tick spans and the
// faces of a pie label's lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { drawnRecord, lineSegments, pieLineFaces, tickAcross } from "../../dataserver/web/chart-plugins.mjs";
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
