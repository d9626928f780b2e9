// A chart model as the settings of the chart library: its axes over the
// server's ranges and ticks, its series, markers and bars where the program
// places them, a pie's radius with room for its labels, and its tips.
import { rgba, textPx, tipText } from "./looks.mjs";

// The program's face for a chart's texts, as the page's own (dashboard.css).
export const FACE = '"Open Sans", "DejaVu Sans", sans-serif';

export function font(f) {
  if (!f) return { family: FACE };
  return { family: FACE, size: textPx(f, undefined), weight: f.bold ? "bold" : "normal",
           style: f.italic ? "italic" : "normal" };
}

export function scale(axis, stacked) {
  const s = { display: axis.show !== false, stacked: !!stacked, beginAtZero: !!axis.zero,
              grid: { display: axis.grid !== false, color: axis.gridColor || "#d5d5d5" },
              ticks: { display: axis.labels !== false, font: font(axis.font) } };
  if (axis.font && axis.font.color) s.ticks.color = axis.font.color;
  // The axis line and its ticks are drawn as the window draws them
  // (axisLines in chart-plugins.mjs): the library keeps only the ticks' room.
  s.grid.drawBorder = false;
  s.grid.tickColor = "rgba(0,0,0,0)";
  // The ticks as long outside the plot as the program draws them across
  // the axis line, the labels right beyond them.
  if (typeof axis.tickSize === "number") {
    s.grid.drawTicks = axis.tickMarks !== false;
    s.grid.tickLength = Math.max(0, axis.tickSize * (1 + (axis.tickShift || 0)) / 2);
    s.ticks.padding = 0;
  }
  if (axis.min !== null && axis.min !== undefined) s.min = axis.min;
  if (axis.max !== null && axis.max !== undefined) s.max = axis.max;
  // A value axis runs over the range and in the steps the program gives it.
  if (typeof axis.lo === "number" && typeof axis.hi === "number" && axis.hi > axis.lo) {
    s.min = axis.lo;
    s.max = axis.hi;
    if (typeof axis.step === "number" && axis.step > 0 && (axis.hi - axis.lo) / axis.step <= 1000) s.ticks.stepSize = axis.step;
    // The program's own ticks: from the least end a step apart, and the
    // greatest end, also where an end the grid fixes is off the steps.
    if (Array.isArray(axis.ticks) && axis.ticks.length) {
      const values = axis.ticks.filter((v) => typeof v === "number");
      s.afterBuildTicks = (sc) => { sc.ticks = values.map((v) => ({ value: v })); };
      // Every tick labelled, level, in the program's own words.
      s.ticks.autoSkip = false;
      s.ticks.maxRotation = 0;
      if (Array.isArray(axis.tickLabels) && axis.tickLabels.length === values.length)
        s.ticks.callback = (v, i) => axis.tickLabels[i];
    }
  }
  if (axis.title) s.title = { display: true, text: axis.title };
  return s;
}

export const POINT_STYLES = [false, "circle", "rect", "triangle"];

// A bar's colours from its axis end to its far end.
export function barStops(s, k) {
  return (s.fills && s.fills.length ? s.fills[k] : s.fill) || [];
}

// The server's fit of the pie for this chart area (its centre, radius and
// label boxes in the area's units), when it was fitted for an area of this
// size; else null.
export function pieFit(m, room) {
  const f = m.fit;
  if (!f || !f.plot || !room) return null;
  const W = room.right - room.left, H = room.bottom - room.top;
  return Math.abs(f.plot[0] - W) <= 1 && Math.abs(f.plot[1] - H) <= 1 ? f : null;
}

// The pie's radius in the chart's area: the server's, which fits the pie
// and its labels into the area as the program fits them into its pane;
// until the server's fit for this area comes, the largest that keeps the
// slices pushed out furthest inside the area.
export function pieRadius(m, room) {
  const fitted = pieFit(m, room);
  if (fitted) return fitted.radius;
  const W = room.right - room.left, H = room.bottom - room.top;
  return Math.max(1, Math.min(W, H) / 2 / (1 + Math.max(0, ...(m.push || []))));
}

// How far a highlighted slice of radius r is pushed out along its middle
// (angle a), as the program pushes it: its highlight's share of the radius.
export function piePush(m, k, r, a) {
  const share = (m.push || [])[k] || 0;
  return { dx: share * r * Math.cos(a), dy: share * r * Math.sin(a) };
}

export function legendEntries(m) {
  const first = m.series[0] || { labels: [], colors: [] };
  if (m.kind === "pie") return first.labels.map((n, i) => ({ name: n, color: first.colors[i] }));
  if (m.kind === "venn") return (m.sets || []).map((n, i) => ({ name: n, color: first.colors[i] }));
  if (m.kind === "wordcloud" || m.kind === "map") return [];
  return m.series.map((s) => ({ name: s.name, color: s.color }));
}

// A series' markers as a data set's point settings; a point chart always shows its points.
export function points(s, always) {
  const shape = s.marker >= 0 && s.marker < POINT_STYLES.length ? s.marker : -1;
  if (shape === 0 && !always) return { pointRadius: 0 };
  const out = { pointStyle: shape > 0 ? POINT_STYLES[shape] : "circle" };
  if (s.markerSize > 0) out.pointRadius = Math.max(1, s.markerSize / 2);
  return out;
}

// Bars where the program places them along their axis: its spacing, in
// shares of the axis' length, makes the axis a scale of group places (the
// first group at 0, one apart; bars grouped by series each at a place of
// its own) whose ends put each group, and each bar in it, where the
// program draws them; the first category at the bottom of a horizontal
// chart, and no grid lines across the bars.
export function placeBars(m, data, category, horizontal, options) {
  const b = m.slots;
  if (!b || !(b.groups > 0) || !(b.width > 0)) return;
  // Each category labelled as the program's axis labels it (from the
  // chart's label series, in the axis' format), else by the first series.
  const labels = m.x && Array.isArray(m.x.categories) ? m.x.categories : data.labels || [];
  const at = (v, x) => (horizontal ? { x: v, y: x } : { x: x, y: v });
  let ticks;
  if (b.byCategory) {
    const group = b.perGroup * b.width + (b.perGroup - 1) * b.inner;
    const pitch = b.groups > 1 ? group + b.between : 1;
    const first = b.start + group / 2;
    data.datasets.forEach((ds) => {
      ds.data = ds.data.map((v, k) => at(v, k));
      ds.categoryPercentage = b.perGroup * (b.width + b.inner) / pitch;
      ds.barPercentage = b.width / (b.width + b.inner);
    });
    category.min = -first / pitch;
    category.max = (1 - first) / pitch;
    const count = Math.max(0, ...data.datasets.map((ds) => ds.data.length));
    ticks = Array.from({ length: count }, (_, k) => ({ value: k, label: labels[k] }));
  } else {
    // Grouped by series: each bar at a place of its own, the scale's unit
    // the nearest two bars' distance, each bar labelled with its category.
    const step = b.width + b.inner, groupStep = b.perGroup * b.width + b.between + (b.perGroup - 1) * b.inner;
    const unit = b.perGroup > 1 ? step : b.groups > 1 ? groupStep : 1;
    const centre = (s, k) => (b.start + s * groupStep + k * step + b.width / 2) / unit;
    ticks = [];
    data.datasets.forEach((ds, s) => {
      ds.data = ds.data.map((v, k) => at(v, centre(s, k)));
      ds.grouped = false;
      ds.categoryPercentage = b.width / unit;
      ds.barPercentage = 1;
      ds.data.forEach((_, k) => ticks.push({ value: centre(s, k), label: labels[k] }));
    });
    ticks.sort((p, q) => p.value - q.value);
    category.min = 0;
    category.max = 1 / unit;
  }
  delete data.labels;
  category.type = "linear";
  category.offset = false;
  category.grid = { display: false, offset: false, drawBorder: false };
  category.afterBuildTicks = (sc) => { sc.ticks = ticks.map((t) => ({ value: t.value })); };
  category.ticks.callback = (v, i) => (ticks[i] && ticks[i].label !== undefined ? ticks[i].label : "");
  category.ticks.autoSkip = false;
  category.ticks.maxRotation = 0;
  options.plugins.tooltip.callbacks.title = (items) => (items.length ? labels[items[0].dataIndex] || "" : "");
}

// The shares of a bar chart's category axis (a line's x axis) its padding
// keeps free at the axis' start (the left, the foot of a horizontal bar
// chart's) and at its end, as the server sends them; none where they are
// not two shares that leave the bars room.
export function axisPads(m) {
  const p = m && m.padX;
  const share = (v) => typeof v === "number" && v >= 0 && v <= 1;
  return Array.isArray(p) && p.length === 2 && p.every(share) && p[0] + p[1] < 1 ? p : [0, 0];
}

// The share of the category axis the bars stand on.
export function barShare(m) {
  const p = axisPads(m);
  return 1 - p[0] - p[1];
}

// The bars (a line's points), placed along the part of their axis the
// padding leaves them (the scale from category.min to category.max), on
// that part alone, as the window draws them: the axis runs on past their
// places by its pads.
// (The chart library sizes the bars of a chart of one place by the whole
// axis, of more by the nearest two places: a lone bar keeps its share of
// the padded part.)
export function padAxis(m, data, category) {
  const [start, end] = axisPads(m);
  if (!(start > 0 || end > 0) || typeof category.min !== "number" || typeof category.max !== "number") return;
  const whole = (category.max - category.min) / (1 - start - end);
  category.min -= start * whole;
  category.max += end * whole;
  const places = new Set();
  data.datasets.forEach((ds) => (ds.data || []).forEach((d) => places.add(d && typeof d === "object" ? (m.horizontal ? d.y : d.x) : d)));
  if (places.size === 1 && !m.folded)
    data.datasets.forEach((ds) => { if (typeof ds.categoryPercentage === "number") ds.categoryPercentage *= 1 - start - end; });
}

// Bars past those drawn one by one, as the server folded them: a bar a
// pixel column of the category axis (the server's plot length pixels long),
// from the column's lowest bar to its tallest, each in the colour of its
// tallest bar and with its tip; the category labels where the server
// places them, in shares of the axis.
export function foldBars(m, data, category, horizontal, options) {
  const f = m.folded;
  if (!f || !(f.pixels > 0)) return false;
  const at = (v, x) => (horizontal ? { x: v, y: x } : { x: x, y: v });
  data.datasets.forEach((ds, i) => {
    const e = (m.series[i] || {}).envelope || [];
    const bars = [], tops = [];
    for (let j = 0; j + 4 < e.length; j += 5) {
      bars.push(at([e[j + 1], e[j + 2]], (e[j] + 0.5) / f.pixels));
      tops.push(e[j + 4]);
    }
    ds.data = bars;
    ds.$points = tops;
    ds.backgroundColor = tops.map((k) => rgba(barStops(m.series[i], k)[0], m.series[i].alpha));
    // A pixel column of the plot the server folded for, however wide the
    // page's plot is until it is sent the fold of its own.
    ds.barThickness = (ctx) => {
      const a = ctx.chart.chartArea;
      return a ? Math.max(1, (horizontal ? a.bottom - a.top : a.right - a.left) * barShare(m) / f.pixels) : 1;
    };
    ds.grouped = false;
  });
  const shares = Array.isArray(f.ticks) ? f.ticks : [];
  const names = m.x && Array.isArray(m.x.categories) ? m.x.categories : [];
  const ticks = shares.map((v, i) => ({ value: v, label: names[i] })).filter((t) => typeof t.value === "number");
  delete data.labels;
  category.type = "linear";
  category.offset = false;
  category.min = 0;
  category.max = 1;
  category.grid = { display: false, offset: false, drawBorder: false };
  category.afterBuildTicks = (sc) => { sc.ticks = ticks.map((t) => ({ value: t.value })); };
  category.ticks.callback = (v, i) => (ticks[i] && ticks[i].label !== undefined ? ticks[i].label : "");
  category.ticks.autoSkip = false;
  category.ticks.maxRotation = 0;
  options.plugins.tooltip.callbacks.title = (items) => {
    if (!items.length) return "";
    const s = m.series[items[0].datasetIndex] || {}, k = items[0].dataset.$points[items[0].dataIndex];
    return (s.labels || [])[k] || "";
  };
  return true;
}

// The server's plot for this chart's room (its edges in the room's units),
// when it laid the plot out for a room of this size; else null.
export function plotFor(m) {
  const p = m.plot;
  if (!p || !Array.isArray(p.room) || !(m.$width > 0) || !(m.$height > 0)) return null;
  return Math.abs(p.room[0] - m.$width) <= 1 && Math.abs(p.room[1] - m.$height) <= 1 ? p : null;
}

// A side of the canvas a chart is drawn on (width by height, whole
// pixels), the server's room's where it has none: the plot's far edges are
// kept where the server put them from its start, so that a plot laid out
// for a room of a fraction of a pixel more or less than the canvas is drawn
// as laid out.
function canvasSide(p, k, side) {
  return side > 0 ? side : p.room[k];
}

// The chart library's plot put where the server laid it out: the axes as
// wide and as high as the room it leaves them, the padding the rest; the
// title, which takes no room from the plot, drawn where the chart places it.
export function placePlot(p, options, width, height) {
  const W = canvasSide(p, 0, width), H = canvasSide(p, 1, height);
  options.layout = { padding: { left: 0, top: p.top, right: Math.max(0, W - p.right), bottom: 0 } };
  const fix = (sc, side) => {
    if (side === "x") sc.height = Math.max(0, H - p.bottom);
    else sc.width = Math.max(0, p.left);
    sc.paddingLeft = sc.paddingRight = sc.paddingTop = sc.paddingBottom = 0;
  };
  options.scales.x.afterFit = (sc) => fix(sc, "x");
  options.scales.y.afterFit = (sc) => fix(sc, "y");
  // The labels apart from their ticks by the program's shift of them.
  if (Array.isArray(p.labelGaps) && p.labelGaps.length === 2) {
    options.scales.x.ticks = Object.assign(options.scales.x.ticks || {}, { padding: p.labelGaps[0] });
    options.scales.y.ticks = Object.assign(options.scales.y.ticks || {}, { padding: p.labelGaps[1] });
  }
  // Labels the window turns are drawn turned by the page (axisLabels in
  // chart-plugins.mjs), in place of the chart library's level ones.
  // So are the labels up the left wherever the server places them: the
  // window starts them in a column as wide as the widest, where the chart
  // library ends them at their ticks.
  // And the level labels along the bottom wherever the server says where
  // each starts, which the window shifts by their alignment, where the
  // chart library centres them on their ticks.
  const angles = Array.isArray(p.labelAngles) && p.labelAngles.length === 2 ? p.labelAngles : [0, 0];
  ["x", "y"].forEach((side, i) => {
    if (turned(angles[i]) || (side === "y" ? placesOf(p) : startsOf(p)))
      options.scales[side].ticks = Object.assign(options.scales[side].ticks || {}, { display: false });
  });
  options.plugins.title.display = false;
}

// Where the server places each axis' labels from their ticks, bottom and
// left ([pixels, share of the label's own width] each); null without.
export function placesOf(p) {
  const ok = (q) => Array.isArray(q) && q.length === 2 && q.every((v) => typeof v === "number" && isFinite(v));
  return p && Array.isArray(p.labelPlaces) && p.labelPlaces.length === 2 && p.labelPlaces.every(ok) ? p.labelPlaces : null;
}

// Where the server starts each level label along the bottom from its tick,
// by its text (a Map); null without.
export function startsOf(p) {
  const ok = (q) => Array.isArray(q) && q.length === 2 && typeof q[0] === "string" && typeof q[1] === "number" && isFinite(q[1]);
  return p && Array.isArray(p.labelStarts) && p.labelStarts.length > 0 && p.labelStarts.every(ok) ? new Map(p.labelStarts) : null;
}

// Whether labels at an angle (radians) are drawn turned, as the window
// draws them: past a ten-thousandth of a radian either way.
export function turned(angle) {
  return typeof angle === "number" && (angle < -0.0001 || angle > 0.0001);
}

// A pie's chart area put where the server fitted the pie: inside the
// chart's paddings, the title over it taking no room, as in the window.
export function placeArea(p, options, width, height) {
  const W = canvasSide(p, 0, width), H = canvasSide(p, 1, height);
  options.layout = { padding: { left: p.left, top: p.top, right: Math.max(0, W - p.right),
                                bottom: Math.max(0, H - p.bottom) } };
  options.plugins.title.display = false;
}

export function chartConfig(m) {
  const first = m.series[0] || { labels: [] };
  const title = { display: !!m.title, text: m.title, font: font(m.titleFont) };
  if (m.titleFont && m.titleFont.color) title.color = m.titleFont.color;
  const options = { animation: false, responsive: true, maintainAspectRatio: false,
                    plugins: { title: title, legend: { display: false },
                               tooltip: { callbacks: {} } } };
  let type = m.kind, data;
  if (m.kind === "bar" || m.kind === "line") {
    data = { labels: first.labels, datasets: m.series.map((s) => Object.assign({
      label: s.name, data: s.y,
      // One colour per bar, so that each bar keeps its own paint.
      backgroundColor: m.kind === "bar" ? s.y.map((v, k) => rgba(barStops(s, k)[0], s.alpha)) : s.color,
      borderColor: s.color },
      // A line sent as its segments is drawn by them (lineSegments).
      m.kind === "line" ? Object.assign({ spanGaps: !!m.spanGaps, showLine: s.line !== false && !Array.isArray(s.segments),
                                          borderWidth: s.lineSize > 0 ? s.lineSize : 2 }, points(s, false)) : {})) };
    const horizontal = m.kind === "bar" && m.horizontal;
    if (horizontal) options.indexAxis = "y";
    const value = scale(m.y, m.stacked), category = scale(m.x, m.stacked);
    // Labels that are numbers of a column: each point at its label's
    // value, on an axis of values labelled as the program labels it.
    const valuesX = m.kind === "line" && m.x && Array.isArray(m.x.values);
    if (valuesX) {
      data.datasets.forEach((ds) => { ds.data = ds.data.map((v, k) => ({ x: m.x.values[k], y: v })); });
      delete data.labels;
      category.type = "linear";
      // A point's tip is headed by its label as the axis writes it (a
      // date as a date), not by its place on the axis.
      const names = m.x.valueTexts || [];
      options.plugins.tooltip.callbacks.title = (items) => (items.length ? names[items[0].dataIndex] || "" : "");
    } else {
      delete category.ticks.callback;
    }
    if (m.kind === "bar" && !foldBars(m, data, category, horizontal, options)) placeBars(m, data, category, horizontal, options);
    padAxis(m, data, category);
    options.scales = horizontal ? { x: value, y: category } : { x: category, y: value };
  } else if (m.kind === "pie") {
    type = "doughnut";
    // Slices apart by the program's gap, an angle off each end of each
    // slice (pieSlices in chart-plugins.mjs), not a border along its edges.
    data = { labels: first.labels, datasets: m.series.map((s) => ({ label: s.name, data: s.y, backgroundColor: s.colors,
                                                                    borderWidth: 0 })) };
    options.cutout = Math.max(0, Math.min(0.95, m.doughnut || 0)) * 100 + "%";
    // Small enough for the labels on their leaders to fit beside it.
    options.radius = (ctx) => (ctx.chart.chartArea ? pieRadius(m, ctx.chart.chartArea) : "100%");
  } else {
    // Bubble diameters as the desktop sizes them, the largest held to a
    // quarter of the smaller side of the pane so that every bubble stays
    // inside it.
    const zMax = m.zMax || 0;
    const room = Math.max(8, Math.min(m.$width || 300, m.$height || 200) / 4);
    const maxD = Math.min(m.maxDiameter || 126, room), minD = (m.minShare || 0) * maxD;
    let reach = 0;
    data = { datasets: m.series.map((s) => {
      const kept = [];
      const pts = [];
      s.y.forEach((y, k) => {
        const x = s.x[k];
        if (x === null || x === undefined || y === null || y === undefined) return;
        const p = { x: x, y: y };
        if (m.kind === "bubble") {
          // A marker of no shape the program draws is not drawn.
          const z = s.z[k];
          if (!(zMax > 0) || z === null || z === undefined || !(s.marker >= 1 && s.marker <= 3)) return;
          p.r = (minD + Math.max(z, 0) / zMax * (maxD - minD)) / 2;
          // A square as wide as the bubble's diameter.
          if (s.marker === 2) p.r *= Math.SQRT2;
          reach = Math.max(reach, p.r);
        }
        pts.push(p);
        kept.push(k);
      });
      if (m.kind === "bubble") {
        // Each bubble in its own colour, filled or as its outline, in the
        // marker's alpha, in the series' shape.
        const colours = kept.map((k) => rgba(s.colors.length ? s.colors[k] : s.color, s.alpha));
        return { label: s.name, data: pts, $points: kept, pointStyle: POINT_STYLES[s.marker] || "circle",
                 backgroundColor: s.filled === false ? "rgba(0,0,0,0)" : colours, borderColor: colours, borderWidth: 1 };
      }
      return Object.assign({ label: s.name, data: pts, $points: kept, backgroundColor: s.color, borderColor: s.color },
                           m.kind === "scatter" ? points(s, true) : {});
    }) };
    options.scales = { x: scale(m.x), y: scale(m.y) };
    // A marker on the plot's edge is drawn whole, as the program draws it.
    if (m.kind === "scatter") data.datasets.forEach((ds) => { ds.clip = (ds.pointRadius || 3) + 2; });
    if (m.kind === "bubble") {
      // The axes run over the program's ranges, and a bubble at an end is
      // drawn whole over the plot's edge, as the program draws it: the
      // chart keeps room for it inside the pane, below the title.
      const pad = Math.ceil(reach + 2);
      options.layout = { padding: { left: pad, right: pad, top: title.display ? 0 : pad, bottom: pad } };
      if (title.display) title.padding = { top: 10, bottom: Math.max(10, pad) };
      data.datasets.forEach((ds) => { ds.clip = pad; });
    }
  }
  const plot = plotFor(m);
  if (plot && m.kind === "pie") placeArea(plot, options, m.$width, m.$height);
  else if (plot) placePlot(plot, options, m.$width, m.$height);
  // Room at the plot's edges for the labels of the points at its ends.
  else if ((m.kind === "line" || m.kind === "scatter") && m.series.some((s) => s.dataLabels && s.dataLabels.length)) {
    options.layout = { padding: { right: 28, left: 8 } };
    if (options.scales.y.max === undefined) options.scales.y.grace = "10%";
  }
  // Every kind's tip from the server's texts of its values.
  options.plugins.tooltip.callbacks.label = (c) => {
    const s = m.series[c.datasetIndex] || {};
    return tipText(m.kind, s, c.dataset.$points ? c.dataset.$points[c.dataIndex] : c.dataIndex);
  };
  return { type: type, data: data, options: options };
}
