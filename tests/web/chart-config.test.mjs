// A chart model as the chart library's settings, each piece alone: node --test.
import { test } from "node:test";
import assert from "node:assert/strict";

import { FACE, axisPads, barStops, chartConfig, foldBars, font, legendEntries, pieFit, piePush, pieRadius, padAxis, placeArea, placeBars, placePlot, plotFor, startsOf, turned,
  points, scale } from "../../dataserver/web/chart-config.mjs";
import { turnedLabel } from "../../dataserver/web/chart-plugins.mjs";

// A series as the server writes one, with what a case changes.
function series(own) {
  return Object.assign({ name: "S", color: "#112233", colors: [], labels: ["a", "b"], x: [], y: [1, 2], z: [], texts: ["1", "2"],
                         xTexts: [], zTexts: [], marker: -1, markerSize: 0, lineSize: 0, line: true, filled: true, alpha: 1,
                         fill: ["#ff0000"], fills: [], dataLabels: [], trend: null }, own);
}
const axis = (own) => Object.assign({ show: true, labels: true, format: "", title: "", min: null, max: null, grid: true,
                                      gridColor: "#cccccc", zero: false, font: { size: 12, color: "#333333" } }, own);

test("a font's size is its em at the height the program draws and the server measures it at, its weight and style as the model says, in the program's face", () => {
  assert.deepEqual(font({ size: 20, em: 14.7, bold: true, italic: false }), { family: FACE, size: 14.7, weight: "bold", style: "normal" });
  assert.equal(font({ size: 20 }).size, undefined, "no em, the library's own size");
  assert.deepEqual(font({ size: 0, bold: false, italic: true }), { family: FACE, size: undefined, weight: "normal", style: "italic" });
  assert.deepEqual(font(undefined), { family: FACE });
  assert.ok(FACE.startsWith('"Open Sans"'), "Open Sans first, as the program draws its charts");
});

test("a value axis runs over the server's range, ticks and tick labels", () => {
  const s = scale(axis({ lo: 0, hi: 30, step: 10, ticks: [0, 10, 20, 30], tickLabels: ["0", "10", "20", "30"], title: "Sum" }));
  assert.equal(s.min, 0);
  assert.equal(s.max, 30);
  assert.equal(s.ticks.stepSize, 10);
  const built = {};
  s.afterBuildTicks(built);
  assert.deepEqual(built.ticks, [{ value: 0 }, { value: 10 }, { value: 20 }, { value: 30 }]);
  assert.equal(s.ticks.callback(20, 2), "20");
  assert.equal(s.ticks.autoSkip, false);
  assert.deepEqual(s.title, { display: true, text: "Sum" });
  assert.equal(s.ticks.color, "#333333");
  // Fixed ends without a range of the server's; a range of no length keeps them.
  const fixed = scale(axis({ min: 5, max: 7, lo: 3, hi: 3 }));
  assert.deepEqual([fixed.min, fixed.max, fixed.afterBuildTicks], [5, 7, undefined]);
  // Too many steps to draw: no step size, the ticks still the server's.
  assert.equal(scale(axis({ lo: 0, hi: 1e6, step: 1 })).ticks.stepSize, undefined);
  assert.equal(scale(axis({ show: false, grid: false })).display, false);
});

test("the ticks stand out of the plot by the program's share of their length, the labels right beyond them", () => {
  const cases = [[{ tickSize: 10, tickShift: 0 }, true, 5], [{ tickSize: 10, tickShift: 1 }, true, 10],
                 [{ tickSize: 10, tickShift: -1, tickMarks: false }, false, 0]];
  for (const [own, marks, reach] of cases) {
    const s = scale(axis(own));
    assert.deepEqual([s.grid.drawTicks, s.grid.tickLength, s.ticks.padding], [marks, reach, 0], JSON.stringify(own));
  }
  assert.equal(scale(axis({})).grid.tickLength, undefined, "the library's own without the program's");
});

test("a chart with axes takes the server's plot for its room: the axes as wide and high as it leaves them", () => {
  const p = { room: [400, 300], left: 50, top: 30, right: 360, bottom: 270, titlePos: [0.5, 0.035], labelGaps: [6, -4] };
  assert.equal(plotFor({ plot: p, $width: 400.6, $height: 299.5 }), p);
  assert.equal(plotFor({ plot: p, $width: 402, $height: 300 }), null, "laid out for another room");
  assert.equal(plotFor({ $width: 400, $height: 300 }), null);
  const options = { scales: { x: {}, y: {} }, plugins: { title: { display: true } } };
  placePlot(p, options, 400);
  assert.deepEqual(options.layout.padding, { left: 0, top: 30, right: 40, bottom: 0 });
  const x = { paddingLeft: 9 }, y = { paddingTop: 9 };
  options.scales.x.afterFit(x);
  options.scales.y.afterFit(y);
  assert.deepEqual([x.height, y.width], [30, 50]);
  assert.deepEqual([x.paddingLeft, y.paddingTop], [0, 0], "no overhang of the library's own");
  assert.equal(options.plugins.title.display, false, "the title takes no room from the plot");
  assert.deepEqual([options.scales.x.ticks.padding, options.scales.y.ticks.padding], [6, -4], "the labels' shifts");
  const config = chartConfig({ kind: "bar", series: [series()], x: axis(), y: axis(), plot: p, $width: 400, $height: 300 });
  assert.deepEqual(config.options.layout.padding, { left: 0, top: 30, right: 40, bottom: 0 });
});

test("labels the window turns are drawn by the page at the server's angle, hanging where the window hangs them", () => {
  assert.deepEqual([0, 0.0001, -0.0001, 0.00011, -0.5, NaN, undefined].map(turned), [false, false, false, true, true, false, false]);
  const p = { room: [400, 300], left: 50, top: 30, right: 360, bottom: 270, labelGaps: [0, 0], labelAngles: [1.5707964, 0] };
  const options = { scales: { x: { ticks: { display: true } }, y: { ticks: { display: true } } }, plugins: { title: {} } };
  placePlot(p, options, 400);
  assert.deepEqual([options.scales.x.ticks.display, options.scales.y.ticks.display], [false, true], "the library draws the level ones");
  const slight = { scales: { x: { ticks: {} }, y: { ticks: {} } }, plugins: { title: {} } };
  placePlot(Object.assign({}, p, { labelAngles: [0.0000001, -0.3] }), slight, 400);
  assert.deepEqual([slight.scales.x.ticks.display, slight.scales.y.ticks.display], [undefined, false]);
  // The labels up the left the server places are the page's, level or
  // turned; a place of anything but two numbers is none.
  for (const [places, display] of [[[[0, 0.5], [-3, 0]], false], [[[0, 0], [0, NaN]], true], [[[0, 0]], true], [undefined, true]]) {
    const placed = { scales: { x: { ticks: { display: true } }, y: { ticks: { display: true } } }, plugins: { title: {} } };
    placePlot(Object.assign({}, p, { labelAngles: [0, 0], labelPlaces: places }), placed, 400);
    assert.deepEqual([placed.scales.x.ticks.display, placed.scales.y.ticks.display], [true, display], JSON.stringify(places));
  }
  // So are the level labels along the bottom the server starts, each by
  // its text; a start of anything but a text and a number is none.
  for (const [starts, display] of [[[["North", -12.5], ["East", -3]], false], [[["North", NaN]], true], [[[3, 1]], true],
                                   [[], true], [undefined, true]]) {
    const placed = { scales: { x: { ticks: { display: true } }, y: { ticks: { display: true } } }, plugins: { title: {} } };
    placePlot(Object.assign({}, p, { labelAngles: [0, 0], labelStarts: starts }), placed, 400);
    assert.deepEqual([placed.scales.x.ticks.display, placed.scales.y.ticks.display], [display, true], JSON.stringify(starts));
    assert.equal(startsOf({ labelStarts: starts }) === null, display);
  }
  assert.equal(startsOf({ labelStarts: [["North", -12.5], ["East", -3]] }).get("East"), -3);
  // Along the bottom: from the tick at the labels' top, a label turned up
  // ends there, one turned down starts there.
  assert.deepEqual(turnedLabel(true, 100, 300, 18, -0.78, 40, 0), { x: 100, y: 309, from: -40 });
  assert.deepEqual(turnedLabel(true, 100, 300, 18, 1.57, 40, 0), { x: 100, y: 309, from: 0 });
  // Up the left: beside the tick, half a line further left for a quarter
  // turn, starting a column's width before its end.
  assert.deepEqual(turnedLabel(false, 50, 80, 18, Math.PI / 2, 40, 60), { x: 71, y: 50, from: -60 });
  assert.deepEqual(turnedLabel(false, 50, 80, 18, -Math.PI / 4, 40, 0), { x: 75.5, y: 50, from: -40 });
});

test("a pie takes the server's chart area for its room: inside the paddings, the title taking none", () => {
  const p = { room: [400, 300], left: 10, top: 35, right: 380, bottom: 290, titlePos: [0.5, 0.035], labelGaps: [0, 0] };
  const options = { plugins: { title: { display: true } } };
  placeArea(p, options);
  assert.deepEqual(options.layout.padding, { left: 10, top: 35, right: 20, bottom: 10 });
  assert.equal(options.plugins.title.display, false);
  const pie = { kind: "pie", series: [{ name: "s", labels: ["a"], y: [1], colors: ["#ff0000"] }], plot: p,
                $width: 400, $height: 300 };
  assert.deepEqual(chartConfig(pie).options.layout.padding, { left: 10, top: 35, right: 20, bottom: 10 });
  assert.equal(chartConfig(Object.assign({}, pie, { $width: 500 })).options.layout, undefined, "laid out for another room");
});

test("a plot laid out for a room of a fraction of a pixel more than its canvas keeps the server's edges", () => {
  // A third of 1600 laid out by the server, drawn on a canvas of 533 or 534.
  const third = 1600 / 3;
  const p = { room: [third, 300], left: 50.25, top: 30, right: 520.4, bottom: 270.5, labelGaps: [0, 0] };
  for (const [width, height] of [[533, 300], [534, 301]]) {
    const options = { scales: { x: {}, y: {} }, plugins: { title: {} } };
    placePlot(p, options, width, height);
    const x = {}, y = {};
    options.scales.x.afterFit(x);
    options.scales.y.afterFit(y);
    assert.ok(Math.abs(width - options.layout.padding.right - p.right) < 1e-9, "the plot's right edge where the server put it");
    assert.ok(Math.abs(height - x.height - p.bottom) < 1e-9, "and its foot");
    assert.equal(y.width, p.left);
    const pie = { plugins: { title: {} } };
    placeArea(p, pie, width, height);
    const pad = pie.layout.padding;
    assert.ok(Math.abs(width - pad.right - p.right) < 1e-9 && Math.abs(height - pad.bottom - p.bottom) < 1e-9,
              "a pie's area where the server fitted it: " + JSON.stringify(pad));
    assert.deepEqual([pad.left, pad.top], [p.left, p.top]);
  }
});

test("a chart's padding keeps its shares of the category axis free, at its start and its end, as the window does", () => {
  const cases = [
    // [the pads sent, those kept]
    [[0.1, 0.2], [0.1, 0.2]], [[0, 0.5], [0, 0.5]], [[0.6, 0.6], [0, 0], "no room left for the bars"],
    [[0.5, 0.5], [0, 0]], [[-0.1, 0.2], [0, 0]], [[NaN, 0.1], [0, 0]], [[0.1], [0, 0]], [undefined, [0, 0]], [["0.1", 0], [0, 0]],
  ];
  for (const [sent, kept, why] of cases) assert.deepEqual(axisPads({ padX: sent }), kept, (why || "") + JSON.stringify(sent));
  // Folded: the shares of the padded part [0, 1] stand where the window
  // puts them on the whole axis, and a column is a pixel of that part.
  const s = series({ y: [5, 4], labels: ["a", "b"], envelope: [0, 0, 5, 0, 0, 99, 0, 4, 1, 1] });
  for (const horizontal of [false, true]) {
    const m = { kind: "bar", horizontal, series: [s], x: axis({ categories: ["a", "b"] }), y: axis(), padX: [0.1, 0.3],
                folded: { pixels: 120, ticks: [0, 1] },
                slots: { width: 0.001, inner: 0, between: 0, start: 0, groups: 2, perGroup: 1, byCategory: true } };
    const config = chartConfig(m);
    const category = horizontal ? config.options.scales.y : config.options.scales.x;
    const pixel = (share) => 200 * (share - category.min) / (category.max - category.min);
    assert.ok(Math.abs(pixel(0) - 20) < 1e-9 && Math.abs(pixel(1) - 140) < 1e-9, JSON.stringify([category.min, category.max]));
    const area = horizontal ? { left: 0, right: 50, top: 0, bottom: 200 } : { left: 0, right: 200, top: 0, bottom: 50 };
    assert.ok(Math.abs(config.data.datasets[0].barThickness({ chart: { chartArea: area } }) - 1) < 1e-9, "a pixel of the padded part");
  }
  // Placed one by one: the axis' ends pushed out by the pads; a lone bar
  // keeps its share of the padded part.
  const slots = { width: 0.5, inner: 0, between: 0.5, start: 0.25, groups: 1, perGroup: 1, byCategory: true };
  const lone = chartConfig({ kind: "bar", series: [series({ y: [3], labels: ["a"] })], x: axis({ categories: ["a"] }), y: axis(),
                             slots, padX: [0.2, 0.3] });
  const loneAxis = lone.options.scales.x;
  assert.ok(Math.abs((0 - loneAxis.min) / (loneAxis.max - loneAxis.min) - (0.2 + 0.5 * 0.5)) < 1e-9, "the bar in the middle of the part");
  assert.ok(Math.abs(lone.data.datasets[0].categoryPercentage - 0.5 * 0.5) < 1e-9);
  const unpadded = chartConfig({ kind: "bar", series: [series({ y: [3], labels: ["a"] })], x: axis({ categories: ["a"] }), y: axis(), slots });
  assert.deepEqual([unpadded.options.scales.x.min, unpadded.options.scales.x.max], [-0.5, 0.5], "no padding, no change");
  // A line's x axis alike: its range runs past the points by its pads.
  const line = chartConfig({ kind: "line", series: [series({ y: [1, 2, 3], labels: ["a", "b", "c"] })],
                             x: axis({ lo: 0, hi: 2, values: [0, 1, 2] }), y: axis(), padX: [0.25, 0] });
  const xAxis = line.options.scales.x;
  assert.ok(Math.abs(xAxis.min + 2 / 3) < 1e-9 && Math.abs(xAxis.max - 2) < 1e-9, JSON.stringify([xAxis.min, xAxis.max]));
  const untouched = { ticks: {} };
  padAxis({ padX: [0.1, 0.1] }, { datasets: [] }, untouched);
  assert.deepEqual(untouched, { ticks: {} }, "an axis the bars were not placed on");
});

test("markers as point settings: none hides the points of a line, not of a point chart", () => {
  const cases = [[{ marker: 0 }, false, { pointRadius: 0 }], [{ marker: 0 }, true, { pointStyle: "circle" }],
                 [{ marker: 2, markerSize: 8 }, false, { pointStyle: "rect", pointRadius: 4 }],
                 [{ marker: 3, markerSize: 1 }, false, { pointStyle: "triangle", pointRadius: 1 }],
                 [{ marker: 9 }, false, { pointStyle: "circle" }]];
  for (const [s, always, expected] of cases) assert.deepEqual(points(s, always), expected, JSON.stringify(s));
});

test("a bar's colours are its own where the series colours bars apart", () => {
  assert.deepEqual(barStops({ fill: ["#a"], fills: [] }, 1), ["#a"]);
  assert.deepEqual(barStops({ fill: ["#a"], fills: [["#b"], ["#c", "#d"]] }, 1), ["#c", "#d"]);
  assert.deepEqual(barStops({ fill: null, fills: [] }, 0), []);
});

test("the legend lists series, a pie's slices or a Venn's sets, and nothing for a cloud or map", () => {
  const two = [series({ name: "A", color: "#1" }), series({ name: "B", color: "#2" })];
  assert.deepEqual(legendEntries({ kind: "bar", series: two }), [{ name: "A", color: "#1" }, { name: "B", color: "#2" }]);
  assert.deepEqual(legendEntries({ kind: "pie", series: [series({ colors: ["#5", "#6"] })] }),
                   [{ name: "a", color: "#5" }, { name: "b", color: "#6" }]);
  assert.deepEqual(legendEntries({ kind: "venn", sets: ["X"], series: [series({ colors: ["#7"] })] }), [{ name: "X", color: "#7" }]);
  assert.deepEqual(legendEntries({ kind: "wordcloud", series: two }), []);
  assert.deepEqual(legendEntries({ kind: "map", series: [] }), []);
});

test("a highlighted slice is pushed out along its middle by its share of the radius", () => {
  const m = { push: [0, 0.5] };
  assert.deepEqual(piePush(m, 0, 100, 0), { dx: 0, dy: 0 });
  const p = piePush(m, 1, 100, Math.PI / 2);
  assert.ok(Math.abs(p.dx) < 1e-9 && Math.abs(p.dy - 50) < 1e-9, JSON.stringify(p));
});

test("a pie follows the server's fit only for an area of the size it was fitted for", () => {
  const fit = { plot: [165, 300], x: 80, y: 150, radius: 21.5, em: 14, labels: [[0, 10, 40, 16]] };
  const m = { kind: "pie", fit: fit, push: [], series: [series({ dataLabels: [] })] };
  const cases = [
    { room: { left: 10, top: 5, right: 175, bottom: 305 }, fitted: true },
    { room: { left: 0, top: 0, right: 165.6, bottom: 299.5 }, fitted: true },
    { room: { left: 0, top: 0, right: 300, bottom: 300 }, fitted: false },
    { room: { left: 0, top: 0, right: 165, bottom: 200 }, fitted: false },
  ];
  for (const c of cases) {
    assert.equal(pieFit(m, c.room), c.fitted ? fit : null, JSON.stringify(c.room));
    // Until the server's fit for the area comes, the page fits no labels
    // of its own: the pie takes the area, its pushed slices inside it.
    assert.equal(pieRadius(m, c.room), c.fitted ? 21.5 : Math.min(c.room.right - c.room.left, c.room.bottom - c.room.top) / 2);
  }
  assert.equal(pieFit({ kind: "pie" }, cases[0].room), null, "no fit sent");
  const labelled = { kind: "pie", push: [0, 0.25], series: [series({ y: [1, 1], dataLabels: ["A long label\n50.00%", "B"] })] };
  assert.equal(pieRadius(labelled, { left: 0, top: 0, right: 200, bottom: 100 }), 40, "pushed a quarter out, no label fit");
});

test("bars by category stand where the server's spacing puts them", () => {
  // Two categories of one series: each bar 0.3 of the axis, 0.1 before the first.
  const m = { slots: { width: 0.3, inner: 0, between: 0.3, start: 0.1, groups: 2, perGroup: 1, byCategory: true } };
  const data = { labels: ["a", "b"], datasets: [{ data: [4, 5] }] };
  const category = { ticks: {} }, options = { plugins: { tooltip: { callbacks: {} } } };
  placeBars(m, data, category, false, options);
  assert.deepEqual(data.datasets[0].data, [{ x: 0, y: 4 }, { x: 1, y: 5 }]);
  // Group pitch 0.6: the first centre (0.25) at 0, so the axis' ends are at -0.25/0.6 and 0.75/0.6.
  assert.ok(Math.abs(category.min + 0.25 / 0.6) < 1e-12 && Math.abs(category.max - 0.75 / 0.6) < 1e-12);
  assert.ok(Math.abs(data.datasets[0].categoryPercentage - 0.5) < 1e-12);
  assert.equal(data.labels, undefined);
  assert.equal(category.ticks.callback(0, 1), "b");
  assert.equal(options.plugins.tooltip.callbacks.title([{ dataIndex: 0 }]), "a");
  // The server's labels of the categories win over the first series' own,
  // one tick per category of the longest series, in both arrangements.
  for (const byCategory of [true, false]) {
    const named = { x: { categories: ["Jan 1", "Jan 2", "Jan 3"] },
                    slots: { width: 0.2, inner: 0, between: 0.1, start: 0.05, groups: 3, perGroup: 1, byCategory: byCategory } };
    const two = { labels: ["", ""], datasets: [{ data: [1, 2] }, { data: [3, 4, 5] }] };
    const axisOf = { ticks: {} };
    placeBars(named, two, axisOf, false, options);
    const sc = { ticks: [] };
    axisOf.afterBuildTicks(sc);
    const shown = sc.ticks.map((t, i) => axisOf.ticks.callback(t.value, i));
    assert.deepEqual(byCategory ? shown : [...new Set(shown)], ["Jan 1", "Jan 2", "Jan 3"], "by category " + byCategory);
    assert.equal(options.plugins.tooltip.callbacks.title([{ dataIndex: 2 }]), "Jan 3");
  }
  // No spacing from the server: nothing is moved.
  const untouched = { labels: ["a"], datasets: [{ data: [1] }] };
  placeBars({}, untouched, { ticks: {} }, false, options);
  assert.deepEqual(untouched, { labels: ["a"], datasets: [{ data: [1] }] });
});

test("bars folded a pixel column a bar stand at their columns, from the lowest end to the tallest, painted and tipped as the tallest", () => {
  // Three columns of a 200-pixel axis; the kept bars' values, labels and fills.
  const s = series({ y: [5, -2, 9, 4], labels: ["a", "b", "c", "d"], tips: ["5", "-2", "9", "4"],
                     fills: [["#000001"], ["#000002"], ["#000003"], ["#000004"]],
                     envelope: [0, 0, 5, 0, 0, 1, -2, 9, 1, 2, 199, 0, 4, 3, 3] });
  for (const horizontal of [false, true]) {
    const m = { kind: "bar", series: [s], x: { categories: ["a", "", "d"] }, folded: { pixels: 200, ticks: [0.0025, 0.5, 0.9975] },
                slots: { width: 0.001, inner: 0, between: 0.001, start: 0, groups: 4, perGroup: 1, byCategory: true } };
    const data = { labels: s.labels, datasets: [{ data: s.y }] };
    const category = { ticks: {} }, options = { plugins: { tooltip: { callbacks: {} } } };
    assert.equal(foldBars(m, data, category, horizontal, options), true);
    const ds = data.datasets[0];
    const at = (v, x) => (horizontal ? { x: v, y: x } : { x: x, y: v });
    assert.deepEqual(ds.data, [at([0, 5], 0.5 / 200), at([-2, 9], 1.5 / 200), at([0, 4], 199.5 / 200)]);
    assert.deepEqual(ds.$points, [0, 2, 3], "each column's tallest bar among those kept");
    assert.deepEqual(ds.backgroundColor, ["rgba(0,0,1,1)", "rgba(0,0,3,1)", "rgba(0,0,4,1)"]);
    const area = horizontal ? { left: 0, right: 50, top: 0, bottom: 400 } : { left: 0, right: 400, top: 0, bottom: 50 };
    assert.equal(ds.barThickness({ chart: { chartArea: area } }), 2, "a column of the server's plot, at the page's width");
    assert.deepEqual([category.type, category.min, category.max], ["linear", 0, 1]);
    const sc = { ticks: [] };
    category.afterBuildTicks(sc);
    assert.deepEqual(sc.ticks.map((t) => t.value), [0.0025, 0.5, 0.9975]);
    assert.deepEqual(sc.ticks.map((t, i) => category.ticks.callback(t.value, i)), ["a", "", "d"]);
    assert.equal(options.plugins.tooltip.callbacks.title([{ datasetIndex: 0, dataIndex: 1, dataset: ds }]), "c");
  }
  // Not folded: placed as the server spaces them.
  const plain = { labels: ["a"], datasets: [{ data: [1] }] };
  assert.equal(foldBars({ series: [series()] }, plain, { ticks: {} }, false, { plugins: { tooltip: { callbacks: {} } } }), false);
  assert.deepEqual(plain, { labels: ["a"], datasets: [{ data: [1] }] });
  // A whole chart's tips name the tallest bar of the column.
  const config = chartConfig({ kind: "bar", series: [s], x: axis({ categories: ["a"] }), y: axis(), folded: { pixels: 200, ticks: [] } });
  assert.equal(config.options.plugins.tooltip.callbacks.label({ datasetIndex: 0, dataIndex: 1, dataset: config.data.datasets[0] }), "S: 9");
});

test("each kind's settings and tips come from the model", () => {
  const bar = chartConfig({ kind: "bar", title: "T", titleFont: { size: 16, em: 11.75, bold: true, color: "#010203" }, horizontal: true,
                            x: axis(), y: axis({ lo: 0, hi: 2, step: 1, ticks: [0, 1, 2], tickLabels: ["0", "1", "2"] }),
                            series: [series({ alpha: 0.5, fills: [["#ff0000"], ["#00ff00"]] })] });
  assert.equal(bar.type, "bar");
  assert.equal(bar.options.indexAxis, "y");
  assert.deepEqual(bar.data.datasets[0].backgroundColor, ["rgba(255,0,0,0.5)", "rgba(0,255,0,0.5)"]);
  assert.equal(bar.options.scales.x.max, 2, "a horizontal chart's values run along x");
  assert.deepEqual(bar.options.plugins.title, { display: true, text: "T", font: { family: FACE, size: 11.75, weight: "bold", style: "normal" },
                                                color: "#010203" });
  assert.equal(bar.options.plugins.tooltip.callbacks.label({ datasetIndex: 0, dataIndex: 1, dataset: {} }), "S: 2");

  const line = chartConfig({ kind: "line", x: axis({ values: [10, 20], valueTexts: ["ten", "twenty"] }), y: axis(), spanGaps: true,
                             series: [series({ marker: 0 })] });
  assert.deepEqual(line.data.datasets[0].data, [{ x: 10, y: 1 }, { x: 20, y: 2 }]);
  assert.equal(line.options.scales.x.type, "linear");
  assert.equal(line.options.plugins.tooltip.callbacks.title([{ dataIndex: 1 }]), "twenty");
  assert.equal(line.data.datasets[0].pointRadius, 0);

  const pie = chartConfig({ kind: "pie", gap: 0.02, doughnut: 0.25, background: "#eeeeee",
                            series: [series({ colors: ["#111111", "#222222"] })] });
  assert.equal(pie.type, "doughnut");
  assert.equal(pie.options.cutout, "25%");
  assert.equal(pie.data.datasets[0].borderWidth, 0, "the gap is an angle off the slices' ends, no border");
  assert.equal(pie.options.plugins.tooltip.callbacks.label({ datasetIndex: 0, dataIndex: 0, dataset: {} }), "a: 1");

  // Points without both values are not drawn; a tip names the point kept.
  const scatter = chartConfig({ kind: "scatter", x: axis(), y: axis(),
                                series: [series({ x: [1, null, 3], y: [4, 5, 6], xTexts: ["1", "", "3"], texts: ["4", "5", "6"] })] });
  assert.deepEqual(scatter.data.datasets[0].data, [{ x: 1, y: 4 }, { x: 3, y: 6 }]);
  assert.equal(scatter.options.plugins.tooltip.callbacks.label({ datasetIndex: 0, dataIndex: 1, dataset: scatter.data.datasets[0] }),
               "S: 3, 6");

  // Bubbles sized between the least share and the largest diameter, held
  // to a quarter of the pane's smaller side.
  const bubble = chartConfig({ kind: "bubble", x: axis(), y: axis(), zMax: 10, maxDiameter: 100, minShare: 0.2, $width: 800,
                               $height: 400, series: [series({ x: [1, 2], y: [1, 2], z: [10, 0], marker: 1, colors: ["#ff0000", "#0000ff"] })] });
  assert.deepEqual(bubble.data.datasets[0].data.map((p) => p.r), [50, 10]);
  assert.deepEqual(bubble.data.datasets[0].backgroundColor, ["rgba(255,0,0,1)", "rgba(0,0,255,1)"]);
});
