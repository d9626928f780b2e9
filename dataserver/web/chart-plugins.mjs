// What the chart library draws the program's way, as its plugins: pushed
// out slices, bar paints, data labels on their places or leaders, trend
// lines; each records what it drew on the canvas for whoever reads the page.
import { FACE, barStops, font, pieFit, piePush, placesOf, plotFor, startsOf, turned } from "./chart-config.mjs";
import { pieLeader, rgba, textPx, titleCentre } from "./looks.mjs";

// What the chart drew that a canvas does not show in the page: each bar's
// colours, each data label, each trend line, each bubble's box.
export function drawnRecord(graph) {
  if (!graph.$tarvo) graph.$tarvo = { fills: [], labels: [], trends: [], bubbles: [] };
  return graph.$tarvo;
}

// A slice's angles as the window draws it: the gap's angle (the server's,
// radians) off each end; null for a slice the gap leaves less than half a
// degree of, which the window draws none of.
export function gapped(start, end, gap) {
  const g = typeof gap === "number" && isFinite(gap) && gap > 0 ? gap : 0;
  const from = start + g, to = end - g;
  return (to - from) * 180 / Math.PI < 0.5 ? null : [from, to];
}

// A doughnut's slice as the window draws it: the gap is a length, so the
// angle it takes off each end is the server's at the outer rim and wider at
// the inner one (the same length over the smaller radius). Where the
// slice's two edges would cross before the inner rim, the slice is the
// outer arc closed at the inner rim's point at its middle. { outer, inner }
// angles, or { outer, apex } for a closed slice; null for none drawn.
export function ringSlice(start, end, gap, outer, inner) {
  const drawn = gapped(start, end, gap);
  if (!drawn) return null;
  const g = typeof gap === "number" && isFinite(gap) && gap > 0 ? gap : 0;
  const wide = inner > 0 && outer > 0 ? g * outer / inner : 0;
  const from = start + wide, to = end - wide;
  if (!(inner > 0) || (g > 0 && to < from)) return { outer: drawn, apex: (start + end) / 2 };
  return { outer: drawn, inner: [from, to] };
}

// The path of a ring slice (ringSlice) around the centre x, y.
function ringPath(ctx, x, y, outer, inner, slice) {
  ctx.beginPath();
  ctx.arc(x, y, outer, slice.outer[0], slice.outer[1]);
  if (slice.inner) ctx.arc(x, y, inner, slice.inner[1], slice.inner[0], true);
  else ctx.lineTo(x + inner * Math.cos(slice.apex), y + inner * Math.sin(slice.apex));
  ctx.closePath();
}

// Highlighted slices drawn pushed out, each moved whole as the program
// moves it, and every slice short of the gap at both ends (a doughnut's by
// the wider angle at its inner rim).
export const pieSlices = {
  id: "tarvoPie",
  beforeDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m || m.kind !== "pie") return;
    const record = drawnRecord(graph);
    record.pushed = [];
    record.rings = [];
    const plot = graph.chartArea, fitted = pieFit(m, plot);
    record.area = { left: plot.left, right: plot.right, top: plot.top, bottom: plot.bottom };
    record.fitted = !!fitted;
    graph.getDatasetMeta(0).data.forEach((arc, k) => {
      const p = arc.getProps(["x", "y", "startAngle", "endAngle", "outerRadius"], true);
      arc.$push = piePush(m, k, p.outerRadius, (p.startAngle + p.endAngle) / 2);
      // Centred where the server fitted the pie, not the area's middle.
      arc.$shift = fitted ? { dx: plot.left + fitted.x - p.x, dy: plot.top + fitted.y - p.y } : null;
      arc.$gap = m.gap;
      record.pushed.push({ point: k, dx: arc.$push.dx, dy: arc.$push.dy, radius: p.outerRadius,
                           mid: (p.startAngle + p.endAngle) / 2, drawn: !!gapped(p.startAngle, p.endAngle, m.gap) });
      if (arc.$pushes) return;
      arc.$pushes = true;
      const draw = arc.draw;
      arc.draw = function (ctx, room) {
        const start = this.startAngle, end = this.endAngle, drawn = gapped(start, end, this.$gap);
        if (!drawn) return;
        ctx.save();
        if (this.$push) ctx.translate(this.$push.dx, this.$push.dy);
        if (this.$shift) ctx.translate(this.$shift.dx, this.$shift.dy);
        const ring = this.innerRadius > 0 ? ringSlice(start, end, this.$gap, this.outerRadius, this.innerRadius) : null;
        if (ring) {
          drawnRecord(graph).rings.push({ start: start, end: end, outer: ring.outer, inner: ring.inner || null,
                                          radii: [this.innerRadius, this.outerRadius] });
          // Filled and edged in its colour, as the window outlines its slices.
          ringPath(ctx, this.x, this.y, this.outerRadius, this.innerRadius, ring);
          ctx.fillStyle = ctx.strokeStyle = this.options.backgroundColor;
          ctx.lineWidth = 1;
          ctx.fill();
          ctx.stroke();
          ctx.restore();
          return;
        }
        this.startAngle = drawn[0];
        this.endAngle = drawn[1];
        try {
          draw.call(this, ctx, room);
        } finally {
          this.startAngle = start;
          this.endAngle = end;
          ctx.restore();
        }
      };
    });
  },
};

// Bars in their colours as the desktop paints them: a plain colour, or a
// gradient from the axis end to the far end.
export const barColours = {
  id: "tarvoBars",
  beforeDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m || m.kind !== "bar") return;
    const record = drawnRecord(graph);
    record.fills = [];
    const room = graph.chartArea;
    record.area = { left: room.left, right: room.right, top: room.top, bottom: room.bottom };
    const g = graph.ctx;
    const horizontal = graph.options.indexAxis === "y";
    graph.data.datasets.forEach((ds, i) => {
      const s = m.series[i];
      graph.getDatasetMeta(i).data.forEach((bar, j) => {
        // A folded bar is painted as the tallest bar of its column.
        const k = ds.$points ? ds.$points[j] : j;
        const stops = barStops(s, k);
        let paint;
        if (stops.length === 0) paint = "rgba(0,0,0,0)";
        else if (stops.length === 1) paint = rgba(stops[0], s.alpha);
        else {
          const p = bar.getProps(["x", "y", "base"], true);
          const gradient = horizontal ? g.createLinearGradient(p.base, 0, p.x, 0) : g.createLinearGradient(0, p.base, 0, p.y);
          stops.forEach((c, n) => gradient.addColorStop(n / (stops.length - 1), rgba(c, s.alpha)));
          paint = gradient;
        }
        bar.options.backgroundColor = paint;
        bar.options.borderColor = paint;
        const at = bar.getProps(["x", "y", "base", "width", "height"], true);
        record.fills.push({ series: i, point: k, stops: stops,
                            from: horizontal ? at.y - at.height / 2 : at.x - at.width / 2,
                            to: horizontal ? at.y + at.height / 2 : at.x + at.width / 2 });
      });
    });
  },
};

// The faces of the lines of pie label k: its primary line in the face
// given, every other in the chart's secondary font (bold and italic its
// own), as large.
export function pieLineFaces(m, k, count, face, size) {
  const primary = Array.isArray(m.primaryLines) && typeof m.primaryLines[k] === "number" ? m.primaryLines[k] : -1;
  const sf = m.secondaryFont || {};
  const other = (sf.italic ? "italic " : "") + (sf.bold ? "bold " : "") + size + "px " + FACE;
  return Array.from({ length: count }, (_, j) => (j === primary || !m.secondaryFont ? face : other));
}

// The data labels, each beside its point as the chart's label position
// says (bars: beyond the bar's end).
export const dataLabels = {
  id: "tarvoLabels",
  afterDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m) return;
    const record = drawnRecord(graph);
    record.labels = [];
    record.leaders = [];
    record.labelFaces = [];
    const g = graph.ctx;
    const lf = m.labelFont || {};
    const px = textPx(lf, 12);
    g.save();
    g.font = (lf.italic ? "italic " : "") + (lf.bold ? "bold " : "") + px + "px " + FACE;
    g.fillStyle = lf.color || "#000000";
    const horizontal = graph.options.indexAxis === "y";
    graph.data.datasets.forEach((ds, i) => {
      const s = m.series[i];
      if (!s || !s.dataLabels || !s.dataLabels.length) return;
      const meta = graph.getDatasetMeta(i);
      const marks = m.kind === "bubble" || m.kind === "scatter" ? ds.$points : null;
      meta.data.forEach((element, k) => {
        const at = marks ? marks[k] : k;
        const text = s.dataLabels[at];
        if (!text) return;
        const lines = text.split("\n");
        let x, y, align = "center", baseline = "middle", faceSize = px;
        if (m.kind === "bar") {
          const p = element.getProps(["x", "y", "base"], true);
          const negative = horizontal ? p.x < p.base : p.y > p.base;
          if (horizontal) { x = p.x + (negative ? -4 : 4); y = p.y; align = negative ? "right" : "left"; }
          else { x = p.x; y = p.y + (negative ? 4 : -4); baseline = negative ? "top" : "bottom"; }
        } else if (m.kind === "pie") {
          // On the slice's leader, as the program draws it.
          const p = element.getProps(["x", "y", "startAngle", "endAngle", "outerRadius"], true);
          const w = Math.max(0, ...lines.map((l) => g.measureText(l).width)), h = lines.length * px * 1.2;
          const mid = (p.startAngle + p.endAngle) / 2, o = piePush(m, at, p.outerRadius, mid);
          const room = graph.chartArea, fitted = pieFit(m, room);
          const cx = fitted ? room.left + fitted.x : p.x, cy = fitted ? room.top + fitted.y : p.y;
          const leader = pieLeader(m, cx + o.dx, cy + o.dy, p.outerRadius, mid, w, h, at);
          // The label's box as the server placed it for this area.
          const placed = fitted && fitted.labels ? fitted.labels[at] : null;
          if (placed) {
            leader.box = { x: room.left + placed[0], y: room.top + placed[1], w: placed[2], h: placed[3] };
            // In the served face at the size it was measured in.
            if (fitted.em > 0) {
              g.font = (lf.italic ? "italic " : "") + (lf.bold ? "bold " : "") + fitted.em + "px " + FACE;
              faceSize = fitted.em;
            }
          }
          const lead = m.leaders || {};
          if (leader.line || leader.dot) {
            g.save();
            g.strokeStyle = g.fillStyle = rgba(lead.color || "#000000", lead.alpha);
            g.lineWidth = lead.size > 0 ? lead.size : 1;
            if (leader.line) {
              g.beginPath();
              g.moveTo(leader.p0.x, leader.p0.y);
              g.lineTo(leader.p1.x, leader.p1.y);
              g.lineTo(leader.p2.x, leader.p2.y);
              g.stroke();
            }
            if (leader.dot) {
              g.beginPath();
              g.arc(leader.p0.x, leader.p0.y, 0.7 * lead.dot / 2, 0, 2 * Math.PI);
              g.fill();
            }
            g.restore();
            record.leaders.push({ point: at, line: leader.line, p0: leader.p0, p1: leader.p1, p2: leader.p2,
                                  box: leader.box, centre: { x: cx + o.dx, y: cy + o.dy }, radius: p.outerRadius });
          }
          align = leader.left ? "right" : "left";
          x = leader.left ? leader.box.x + leader.box.w : leader.box.x;
          y = leader.box.y + leader.box.h / 2;
        } else {
          const p = element.getProps(["x", "y"], true);
          const r = (element.options && element.options.radius) || 4;
          x = p.x; y = p.y;
          if (m.labelPos === 1) { x += r + 4; align = "left"; }
          else if (m.labelPos === 2) { x -= r + 4; align = "right"; }
          else if (m.labelPos === 3) { y -= r + 4; baseline = "bottom"; }
          else if (m.labelPos === 4) { y += r + 4; baseline = "top"; }
        }
        g.textAlign = align;
        g.textBaseline = baseline;
        const step = px * 1.2;
        const first = baseline === "bottom" ? y - step * (lines.length - 1) : baseline === "middle" ? y - step * (lines.length - 1) / 2 : y;
        // A pie label's line of its primary text in the label font, its
        // other lines in the secondary font, at the same size.
        const faces = m.kind === "pie" ? pieLineFaces(m, at, lines.length, g.font, faceSize) : null;
        lines.forEach((line, j) => {
          if (faces) g.font = faces[j];
          g.fillText(line, x, first + j * step);
        });
        if (faces) record.labelFaces.push({ point: at, lines: faces });
        record.labels.push({ series: i, point: at, text: text, x: x, y: y });
      });
    });
    g.restore();
  },
};

// Saves the canvas' state and draws only inside the plot until restored.
function clipToPlot(g, room) {
  g.save();
  g.beginPath();
  g.rect(room.left, room.top, room.right - room.left, room.bottom - room.top);
  g.clip();
}

// A line that doubles back across its plot past what its pixels show, as
// the window draws it: the segments the server chose, each alone, under the
// markers and inside the plot; the record keeps how many were drawn.
export const lineSegments = {
  id: "tarvoSegments",
  beforeDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m || m.kind !== "line") return;
    const record = drawnRecord(graph);
    record.segments = [];
    const g = graph.ctx, xs = graph.scales.x, ys = graph.scales.y, room = graph.chartArea;
    m.series.forEach((s, i) => {
      const d = s.segments;
      if (!Array.isArray(d) || d.length < 4) return;
      clipToPlot(g, room);
      g.strokeStyle = s.color || "#000000";
      g.lineWidth = s.lineSize > 0 ? s.lineSize : 2;
      g.beginPath();
      for (let k = 0; k + 3 < d.length; k += 4) {
        g.moveTo(xs.getPixelForValue(d[k]), ys.getPixelForValue(d[k + 1]));
        g.lineTo(xs.getPixelForValue(d[k + 2]), ys.getPixelForValue(d[k + 3]));
      }
      g.stroke();
      g.restore();
      record.segments.push({ series: i, count: Math.floor(d.length / 4) });
    });
  },
};

// Trend lines across the whole x axis, inside the plot.
export const trendLines = {
  id: "tarvoTrends",
  afterDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m || (m.kind !== "scatter" && m.kind !== "bubble")) return;
    const record = drawnRecord(graph);
    record.trends = [];
    const g = graph.ctx, xs = graph.scales.x, ys = graph.scales.y, room = graph.chartArea;
    m.series.forEach((s, i) => {
      if (!s.trend) return;
      const c = s.trend.c;
      const x0 = xs.min, x1 = xs.max, y0 = c[0] + c[1] * x0, y1 = c[0] + c[1] * x1;
      clipToPlot(g, room);
      g.strokeStyle = rgba(s.trend.color || "#000000", s.trend.alpha);
      g.lineWidth = s.trend.size > 0 ? s.trend.size : 1;
      g.beginPath();
      g.moveTo(xs.getPixelForValue(x0), ys.getPixelForValue(y0));
      g.lineTo(xs.getPixelForValue(x1), ys.getPixelForValue(y1));
      g.stroke();
      g.restore();
      record.trends.push({ series: i, x0: x0, y0: y0, x1: x1, y1: y1, color: s.trend.color });
    });
  },
  afterDraw(graph) {
    const m = graph.$model;
    if (!m) return;
    const record = drawnRecord(graph);
    if (m.kind === "bubble") {
      record.bubbles = [];
      graph.data.datasets.forEach((ds, i) => graph.getDatasetMeta(i).data.forEach((element) => {
        const p = element.getProps(["x", "y"], true), r = element.options.radius;
        record.bubbles.push({ series: i, left: p.x - r, top: p.y - r, right: p.x + r, bottom: p.y + r,
                              style: element.options.pointStyle, fill: element.options.backgroundColor,
                              border: element.options.borderColor });
      }));
    }
    graph.canvas.dataset.drawn = JSON.stringify(record);
  },
};

// A tick's span across its axis' edge, as the window draws it: its length
// centred on the edge and moved by its shift (-1 to 1) of half of it.
export function tickAcross(edge, tickLength, shift) {
  const start = edge + 0.5 * tickLength * ((shift || 0) - 1);
  return { start: start, end: start + tickLength };
}

// The axis lines and their major ticks, as the window draws them: the
// bottom and left edges of the plot (a bar chart's value zero for the axis
// across its bars), each in its axis' line; the ticks of every axis of
// values (a bar chart's category axis has none) at its ticks.
export const axisLines = {
  id: "tarvoAxisLines",
  afterDatasetsDraw(graph) {
    const m = graph.$model;
    if (!m || !["bar", "line", "scatter", "bubble"].includes(m.kind) || !graph.scales.x || !graph.scales.y) return;
    const record = drawnRecord(graph);
    record.axes = {};
    const horizontal = m.kind === "bar" && !!m.horizontal;
    const room = graph.chartArea, g = graph.ctx;
    ["x", "y"].forEach((side) => {
      const axis = (horizontal ? (side === "x" ? m.y : m.x) : m[side]) || {};
      const sc = graph.scales[side], bottom = side === "x";
      const line = axis.line || {};
      const width = line.size > 0 ? line.size : 1;
      g.save();
      g.strokeStyle = rgba(line.color || "#000000", line.alpha);
      g.lineWidth = width;
      const drawn = { ticks: [] };
      const stroke = (x0, y0, x1, y1) => { g.beginPath(); g.moveTo(x0, y0); g.lineTo(x1, y1); g.stroke(); };
      // The line across a bar chart's bars stands at the value axis' zero.
      const across = m.kind === "bar" && bottom !== horizontal;
      const value = horizontal ? graph.scales.x : graph.scales.y;
      const zero = across ? value.getPixelForValue(0) : null;
      if (axis.show !== false) {
        const at = bottom ? (across ? Math.min(room.bottom, Math.max(room.top, zero)) : room.bottom)
          : (across ? Math.min(room.right, Math.max(room.left, zero)) : room.left);
        if (bottom) stroke(room.left, at, room.right, at); else stroke(at, room.top, at, room.bottom);
        drawn.line = bottom ? [room.left, at, room.right, at] : [at, room.top, at, room.bottom];
      }
      const categories = m.kind === "bar" && (bottom ? !horizontal : horizontal);
      if (axis.tickMarks !== false && !categories && typeof axis.tickSize === "number" && axis.tickSize > 0) {
        const t = tickAcross(bottom ? room.bottom : room.left, axis.tickSize, axis.tickShift);
        sc.ticks.forEach((_, k) => {
          const p = sc.getPixelForTick(k);
          if (bottom) stroke(p, t.start, p, t.end); else stroke(t.start, p, t.end, p);
          drawn.ticks.push(bottom ? [p, t.start, p, t.end] : [t.start, p, t.end, p]);
        });
      }
      g.restore();
      record.axes[side] = drawn;
    });
  },
};

// Where a tick label is drawn turned by angle (radians, 0 for a level
// label up the left), as the window draws it, at the place along the axis
// its pivot stands (at): along the bottom, hanging from there at its top, from its
// end when it turns up (a negative angle), from its start when it turns
// down; up the left, ending beside the tick half a line further left for a
// quarter turn, in a column as wide as the widest label (column) or, for
// the categories of a horizontal bar chart (column 0), as wide as itself.
// Gives the pivot, and where the text starts from it before turning.
export function turnedLabel(bottom, at, edge, h, angle, w, column) {
  if (bottom) return { x: at, y: edge + h / 2, from: angle < 0 ? -w : 0 };
  const shift = Math.abs(angle) / (Math.PI / 2) * h / 2;
  return { x: edge - shift, y: at, from: -(column > 0 ? column : w) };
}

// The tick labels of a chart whose plot the server laid out: those the
// window turns drawn turned at the server's angles, those up the left
// wherever the server places them and the level ones along the bottom
// wherever it starts them, the chart library having drawn none of
// them, each from its tick where the server places it along the axis; and
// every axis' drawn labels, each with its text, its tick, its pivot and
// its angle.
export const axisLabels = {
  id: "tarvoAxisLabels",
  afterDraw(graph) {
    const m = graph.$model;
    const p = m ? plotFor(m) : null;
    if (!p || !graph.scales || !graph.scales.x || !graph.scales.y) return;
    const horizontal = m.kind === "bar" && !!m.horizontal;
    const angles = Array.isArray(p.labelAngles) && p.labelAngles.length === 2 ? p.labelAngles : [0, 0];
    const record = drawnRecord(graph);
    record.axisLabels = {};
    const g = graph.ctx;
    ["x", "y"].forEach((side, i) => {
      const sc = graph.scales[side];
      const axis = (horizontal ? (side === "x" ? m.y : m.x) : m[side]) || {};
      const drawn = [];
      record.axisLabels[side] = drawn;
      if (axis.labels === false) return;
      const texts = sc.ticks.map((t) => (Array.isArray(t.label) ? t.label.join(" ") : String(t.label === undefined ? "" : t.label)));
      const bottom = side === "x";
      const places = placesOf(p), starts = bottom && !turned(angles[i]) ? startsOf(p) : null;
      if (!turned(angles[i]) && (bottom ? !starts : !places)) {
        texts.forEach((text, k) => { if (text !== "") drawn.push({ text: text, at: sc.getPixelForTick(k), angle: 0 }); });
        return;
      }
      const f = font(axis.font);
      const size = f.size || 12, h = size * 1.2;
      const o = sc.options;
      const gap = (o.grid && o.grid.drawTicks !== false ? o.grid.tickLength || 0 : 0) + (o.ticks.padding || 0);
      const edge = bottom ? sc.top + gap : sc.right - gap;
      g.save();
      g.font = (f.style === "italic" ? "italic " : "") + (f.weight === "bold" ? "bold " : "") + size + "px " + FACE;
      g.fillStyle = (axis.font && axis.font.color) || "#666";
      g.textAlign = "left";
      g.textBaseline = "middle";
      const column = bottom ? 0 : places && typeof p.labelColumn === "number" ? p.labelColumn
        : horizontal ? 0 : Math.max(0, ...texts.map((t) => g.measureText(t).width));
      const place = places ? places[i] : [0, 0];
      texts.forEach((text, k) => {
        if (text === "") return;
        const at = sc.getPixelForTick(k), w = g.measureText(text).width;
        // A level label along the bottom starts where the server says, one
        // it did not measure centred on its tick.
        const pivot = starts ? at + (starts.has(text) ? starts.get(text) : -w / 2) : at + place[0] + place[1] * w;
        const l = turnedLabel(bottom, pivot, edge, h, angles[i], w, column);
        g.save();
        g.translate(l.x, l.y);
        g.rotate(angles[i]);
        g.fillText(text, l.from, 0);
        g.restore();
        drawn.push({ text: text, at: at, x: l.x, y: l.y, from: l.from, w: w, angle: angles[i] });
      });
      g.restore();
    });
  },
};

// The title of a chart whose plot the server laid out, centred where the
// chart places it in its room (shares of the room's width and height); and
// the plot the chart drew, with the room it was laid out for.
export const plotTitle = {
  id: "tarvoTitle",
  afterDraw(graph) {
    const m = graph.$model;
    const p = m ? plotFor(m) : null;
    if (!p) return;
    const record = drawnRecord(graph);
    const area = graph.chartArea;
    record.plot = { room: p.room, left: area.left, top: area.top, right: area.right, bottom: area.bottom,
                    laid: [p.left, p.top, p.right, p.bottom] };
    if (m.title) {
      const at = Array.isArray(p.titlePos) && p.titlePos.length === 2 ? p.titlePos : [0.5, 0.035];
      const f = font(m.titleFont);
      const g = graph.ctx;
      g.save();
      g.font = (f.style === "italic" ? "italic " : "") + (f.weight === "bold" ? "bold " : "") + (f.size || 16) + "px " + FACE;
      g.fillStyle = (m.titleFont && m.titleFont.color) || "#000000";
      g.textAlign = "center";
      g.textBaseline = "middle";
      const { x, y } = titleCentre(at, p.room, g.measureText(m.title).width, (f.size || 16) * 1.2);
      g.fillText(m.title, x, y);
      g.restore();
      record.title = { text: m.title, x: x, y: y };
    }
    graph.canvas.dataset.drawn = JSON.stringify(record);
  },
};
