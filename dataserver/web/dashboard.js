// The published dashboard in a web browser: draws each pane in the box the
// server placed it in and fills it from the server.
import { blend, checkFace, checkMarks, checkSummary, checkValue, fitBox, hex, isNum, pieLeader, plainNumber, readStyle,
         rgba, sliderText, tipText } from "./looks.mjs";

(function () {
  const root = document.getElementById("dashboard");
  if (!root) return;
  const base = "/web/api/";
  const path = encodeURIComponent(root.dataset.group) + "/" + encodeURIComponent(root.dataset.name);
  const PAGE_ROWS = 100;
  // Draws pane i again in its place (set once the panes are laid out).
  let redraw = () => {};

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function titled(div, pane) {
    div.appendChild(el("div", "pane-title", pane.sheet || pane.name));
  }

  function card(div, pane) {
    div.classList.add("card");
    const lines = [pane.text, pane.equation, pane.text2];
    const box = el("div", "card-lines");
    lines.forEach((source, k) => {
      if (!source) return;
      const parts = source.split("\u0013");
      if (!parts[0]) return;
      const f = readStyle(parts[1] || "");
      let text = parts[0];
      const line = el("div", "card-line card-line-" + k);
      line.textContent = text;
      if (k === 1 && text[0] === "=") cardValue(line, pane, text);
      // Sized as every other kind's text: 0.75 px per size.
      line.style.fontSize = f.size * 0.75 + "px";
      line.style.fontWeight = f.bold ? "bold" : "normal";
      line.style.fontStyle = f.italic ? "italic" : "normal";
      if (f.underline) line.style.textDecoration = "underline";
      line.style.textAlign = f.ax >= 1 ? "right" : f.ax >= 0.5 ? "center" : "left";
      line.style.color = pane.fontColor && f.text === 0 ? pane.fontColor : hex(f.text);
      if (f.color !== 0xFFFFFF) line.style.backgroundColor = hex(f.color);
      if (k > 0) line.style.marginTop = f.spacing + "px";
      box.appendChild(line);
    });
    div.appendChild(box);
  }

  // A card's formula as the server's evaluation shows it: the formula stays
  // shown, with why, when it fails there.
  function cardValue(line, pane, formula) {
    line.classList.add("card-formula");
    line.dataset.loaded = "0";
    fetch(base + "card/" + path + "/" + pane.index, { credentials: "same-origin" })
      .then(answered)
      .then(({ ok, j }) => {
        if (!ok || j.show !== "card") {
          line.title = "The formula " + formula + " was not evaluated: " + ((j && (j.reason || j.error)) || "no answer");
          line.dataset.loaded = "error";
          return;
        }
        line.textContent = j.value;
        if (j.why) line.title = "The formula " + formula + " failed: " + j.why;
        line.dataset.loaded = j.why ? "failed" : "1";
      })
      .catch(() => { line.dataset.loaded = "error"; });
  }

  // A pane the program shows by its sheet's name alone, grey in its middle.
  function named(div, pane) {
    div.classList.add("named");
    if (!pane.sheet) return;
    const sheetName = el("div", "pane-sheet-name", pane.sheet);
    sheetName.style.color = "#808080";
    sheetName.style.display = "flex";
    sheetName.style.alignItems = "center";
    sheetName.style.justifyContent = "center";
    sheetName.style.height = "100%";
    if (pane.reason) sheetName.title = pane.reason;
    div.appendChild(sheetName);
  }

  function placeholder(div, pane, text) {
    div.classList.add("placeholder");
    titled(div, pane);
    div.appendChild(el("div", "pane-reason", text));
  }

  // A reply as { ok, j }: its JSON, or, for an answer that is not JSON (the
  // listener's own when it is busy), { error: its text or its status }.
  function answered(r) {
    return r.text().then((t) => {
      let j = null;
      try { j = JSON.parse(t); } catch (e) { j = null; }
      if (!j || typeof j !== "object") j = { error: t.trim() };
      if (!r.ok && !j.error) j.error = "the server answered " + r.status + " " + r.statusText;
      return { ok: r.ok, j: j };
    });
  }
  // A request that got no answer at all.
  function unreachable() { throw new Error("the server could not be reached"); }

  function table(div, pane) {
    div.classList.add("table-pane");
    titled(div, pane);
    const frame = pane.frame || { widths: [], format: {} };
    const scroller = el("div", "table-scroll");
    const pager = el("div", "pager");
    const prev = el("button", "prev", "\u25C0");
    const next = el("button", "next", "\u25B6");
    const info = el("span", "rows-shown", "");
    pager.append(prev, info, next);
    div.append(scroller, pager);
    let offset = 0;
    function show(reply) {
      scroller.textContent = "";
      const t = el("table", "frame");
      const fmt = frame.format || {};
      if (fmt.apply && fmt.tableBorder) t.style.border = (fmt.borderThickness || 1) + "px solid " + (fmt.borderColor || "#000");
      const head = el("tr", "head");
      reply.columns.forEach((c, i) => {
        const th = el("th", "", c.name);
        const w = frame.widths[i];
        if (w > 0) th.style.width = th.style.minWidth = th.style.maxWidth = w + "px";
        if (fmt.apply) {
          if (fmt.background) th.style.backgroundColor = fmt.background;
          if (fmt.color) th.style.color = fmt.color;
          th.style.fontWeight = fmt.bold ? "bold" : "normal";
          th.style.fontStyle = fmt.italic ? "italic" : "normal";
          if (fmt.underline) th.style.textDecoration = "underline";
          th.style.textAlign = fmt.align === 0 ? "left" : fmt.align === 2 ? "right" : "center";
          if (fmt.headerHeight > 0) th.style.height = fmt.headerHeight + "px";
          if (fmt.headBorder) th.style.border = (fmt.borderThickness || 1) + "px solid " + (fmt.borderColor || "#000");
        }
        head.appendChild(th);
      });
      const thead = el("thead");
      thead.appendChild(head);
      t.appendChild(thead);
      const body = el("tbody");
      reply.rows.forEach((row) => {
        const tr = el("tr");
        if (frame.rowHeight > 0) tr.style.height = frame.rowHeight + "px";
        row.forEach((cell, i) => {
          const td = el("td", reply.columns[i] && reply.columns[i].numeric ? "num" : "");
          if (cell && typeof cell === "object") { td.textContent = cell.t; td.style.color = cell.c; }
          else td.textContent = cell;
          tr.appendChild(td);
        });
        body.appendChild(tr);
      });
      t.appendChild(body);
      scroller.appendChild(t);
      // A page starts at its first row, wherever the last one was scrolled to.
      scroller.scrollTop = 0;
      info.textContent = reply.rows.length ? "Rows " + (offset + 1) + "\u2013" + (offset + reply.rows.length) : "No rows";
      prev.disabled = offset === 0;
      next.disabled = !reply.more;
      div.dataset.loaded = "1";
    }
    // The pane says why; the pager names no rows, and the page asked for
    // may be asked for again.
    function failed(why) {
      scroller.textContent = "";
      scroller.appendChild(el("div", "pane-reason", "The rows did not load: " + why));
      info.textContent = "";
      prev.disabled = offset === 0;
      next.disabled = false;
      div.dataset.loaded = "error";
    }
    function load() {
      fetch(base + "rows/" + path + "/" + pane.index + "?offset=" + offset + "&count=" + PAGE_ROWS, { credentials: "same-origin" })
        .then(answered, unreachable)
        .then(({ ok, j }) => { if (ok) show(j); else failed(j.error); }, (e) => failed(e.message))
        .catch((e) => failed("the page could not show them (" + e.message + ")"));
    }
    prev.onclick = () => { offset = Math.max(0, offset - PAGE_ROWS); load(); };
    next.onclick = () => { offset += PAGE_ROWS; load(); };
    load();
  }

  function font(f) {
    if (!f) return {};
    return { size: f.size > 0 ? f.size * 0.75 : undefined, weight: f.bold ? "bold" : "normal", style: f.italic ? "italic" : "normal" };
  }

  function scale(axis, stacked) {
    const s = { display: axis.show !== false, stacked: !!stacked, beginAtZero: !!axis.zero,
                grid: { display: axis.grid !== false, color: axis.gridColor || "#d5d5d5" },
                ticks: { display: axis.labels !== false, font: font(axis.font) } };
    if (axis.font && axis.font.color) s.ticks.color = axis.font.color;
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

  // The chart's values as a table the page keeps hidden: one row per point.
  function valuesTable(model) {
    const t = el("table", "chart-values");
    t.hidden = true;
    model.series.forEach((s, i) => {
      const n = Math.max(s.y.length, s.x.length, s.labels.length);
      for (let k = 0; k < n; k++) {
        const tr = el("tr");
        tr.dataset.series = String(i);
        const cells = [s.name, s.labels[k] || "", s.x[k] === undefined ? "" : s.x[k] === null ? "" : String(s.x[k]),
                       s.y[k] === undefined || s.y[k] === null ? "" : String(s.y[k]),
                       s.z[k] === undefined || s.z[k] === null ? "" : String(s.z[k]), s.texts[k] || ""];
        cells.forEach((c) => tr.appendChild(el("td", "", c)));
        t.appendChild(tr);
      }
    });
    return t;
  }

  const POINT_STYLES = [false, "circle", "rect", "triangle"];

  // A bar's colours from its axis end to its far end.
  function barStops(s, k) {
    return (s.fills && s.fills.length ? s.fills[k] : s.fill) || [];
  }

  // What the chart drew that a canvas does not show in the page: each bar's
  // colours, each data label, each trend line, each bubble's box.
  function drawnRecord(graph) {
    if (!graph.$tarvo) graph.$tarvo = { fills: [], labels: [], trends: [], bubbles: [] };
    return graph.$tarvo;
  }

  // The lines of each pie label and their size in the label font.
  function pieLabelSizes(m, g) {
    const s = m.series[0] || {};
    const lf = m.labelFont || {};
    const px = lf.size > 0 ? lf.size * 0.75 : 12;
    g.font = (lf.italic ? "italic " : "") + (lf.bold ? "bold " : "") + px + "px sans-serif";
    return (s.dataLabels || []).map((text) => {
      const lines = text ? text.split("\n") : [];
      return { lines: lines, w: Math.max(0, ...lines.map((l) => g.measureText(l).width)), h: lines.length * px * 1.2 };
    });
  }

  // The largest radius at which the pie and its labels fit the chart's area,
  // its centre in the middle, as the program fits them into its pane.
  function pieRadius(m, room) {
    const W = room.right - room.left, H = room.bottom - room.top;
    // Room for the slices pushed out furthest.
    const most = Math.max(1, Math.min(W, H) / 2 / (1 + Math.max(0, ...(m.push || []))));
    const s = m.series[0];
    if (!s || !m.labelPos || !s.dataLabels || !s.dataLabels.length) return most;
    const sizes = pieLabelSizes(m, document.createElement("canvas").getContext("2d"));
    const total = s.y.reduce((t, v) => t + (typeof v === "number" && v > 0 ? v : 0), 0);
    if (!(total > 0)) return most;
    const fits = (r) => {
      let at = 0;
      return s.y.every((v, k) => {
        const share = typeof v === "number" && v > 0 ? v / total : 0;
        const a = -Math.PI / 2 + 2 * Math.PI * (at + share / 2);
        at += share;
        const z = sizes[k];
        if (!z || !z.lines.length) return true;
        const o = piePush(m, k, r, a);
        const b = pieLeader(m, W / 2 + o.dx, H / 2 + o.dy, r, a, z.w, z.h).box;
        return b.x >= 0 && b.y >= 0 && b.x + b.w <= W && b.y + b.h <= H;
      });
    };
    if (fits(most)) return most;
    let lo = 0, hi = most;
    for (let i = 0; i < 30; i++) {
      const mid = (lo + hi) / 2;
      if (fits(mid)) lo = mid; else hi = mid;
    }
    return Math.max(lo, Math.min(8, most));
  }

  // How far a highlighted slice of radius r is pushed out along its middle
  // (angle a), as the program pushes it: its highlight's share of the radius.
  function piePush(m, k, r, a) {
    const share = (m.push || [])[k] || 0;
    return { dx: share * r * Math.cos(a), dy: share * r * Math.sin(a) };
  }

  // Highlighted slices drawn pushed out, each moved whole as the program
  // moves it.
  const pieSlices = {
    id: "tarvoPie",
    beforeDatasetsDraw(graph) {
      const m = graph.$model;
      if (!m || m.kind !== "pie") return;
      const record = drawnRecord(graph);
      record.pushed = [];
      graph.getDatasetMeta(0).data.forEach((arc, k) => {
        const p = arc.getProps(["startAngle", "endAngle", "outerRadius"], true);
        arc.$push = piePush(m, k, p.outerRadius, (p.startAngle + p.endAngle) / 2);
        record.pushed.push({ point: k, dx: arc.$push.dx, dy: arc.$push.dy, radius: p.outerRadius,
                             mid: (p.startAngle + p.endAngle) / 2 });
        if (arc.$pushes) return;
        arc.$pushes = true;
        const draw = arc.draw;
        arc.draw = function (ctx, room) {
          ctx.save();
          if (this.$push) ctx.translate(this.$push.dx, this.$push.dy);
          draw.call(this, ctx, room);
          ctx.restore();
        };
      });
    },
  };

  // Bars in their colours as the desktop paints them: a plain colour, or a
  // gradient from the axis end to the far end.
  const barColours = {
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
        graph.getDatasetMeta(i).data.forEach((bar, k) => {
          const stops = barStops(s, k);
          let paint;
          if (stops.length === 0) paint = "rgba(0,0,0,0)";
          else if (stops.length === 1) paint = rgba(stops[0], s.alpha);
          else {
            const p = bar.getProps(["x", "y", "base"], true);
            const gradient = horizontal ? g.createLinearGradient(p.base, 0, p.x, 0) : g.createLinearGradient(0, p.base, 0, p.y);
            stops.forEach((c, j) => gradient.addColorStop(j / (stops.length - 1), rgba(c, s.alpha)));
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

  // The data labels, each beside its point as the chart's label position
  // says (bars: beyond the bar's end).
  const dataLabels = {
    id: "tarvoLabels",
    afterDatasetsDraw(graph) {
      const m = graph.$model;
      if (!m) return;
      const record = drawnRecord(graph);
      record.labels = [];
      record.leaders = [];
      const g = graph.ctx;
      const lf = m.labelFont || {};
      const px = lf.size > 0 ? lf.size * 0.75 : 12;
      g.save();
      g.font = (lf.italic ? "italic " : "") + (lf.bold ? "bold " : "") + px + "px sans-serif";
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
          let x, y, align = "center", baseline = "middle";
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
            const leader = pieLeader(m, p.x + o.dx, p.y + o.dy, p.outerRadius, mid, w, h);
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
                                    box: leader.box, centre: { x: p.x + o.dx, y: p.y + o.dy }, radius: p.outerRadius });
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
          lines.forEach((line, j) => g.fillText(line, x, first + j * step));
          record.labels.push({ series: i, point: at, text: text, x: x, y: y });
        });
      });
      g.restore();
    },
  };

  // Trend lines across the whole x axis, inside the plot.
  const trendLines = {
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
        g.save();
        g.beginPath();
        g.rect(room.left, room.top, room.right - room.left, room.bottom - room.top);
        g.clip();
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

  // The legend where the chart keeps it: its top left corner at its share of
  // the chart's box, inside the box, a chip and a name per entry.
  function legendBox(box, m, entries) {
    const look = m.legend || {};
    const sized = m.kind === "bubble" && m.sizeLegend && m.series.length > 0;
    if (!look.show || (!sized && !entries.length)) return;
    const div = el("div", "chart-legend");
    const f = look.font || {};
    const px = f.size > 0 ? f.size * 0.75 : 12;
    div.style.fontSize = px + "px";
    div.style.fontWeight = f.bold ? "bold" : "normal";
    div.style.fontStyle = f.italic ? "italic" : "normal";
    if (f.color) div.style.color = f.color;
    if (look.fill) div.style.backgroundColor = rgba(look.fill, look.fillAlpha);
    if (look.border) div.style.border = Math.max(1, look.borderSize || 1) + "px solid " + look.border;
    const chip = Math.max(4, 0.2 * (look.chipSize || 7) * px * 1.2);
    if (sized) bubbleSizes(div, m, look);
    else entries.forEach((e, i) => {
      const row = el("div", "legend-item");
      if (i > 0) row.style.marginTop = (look.chipSpacing || 0) + "px";
      const c = el("span", "legend-chip");
      c.style.width = c.style.height = chip + "px";
      c.style.backgroundColor = e.color || "#000000";
      row.append(c, el("span", "legend-text", e.name));
      div.appendChild(row);
    });
    box.appendChild(div);
    const W = box.clientWidth, H = box.clientHeight;
    const w = div.offsetWidth, h = div.offsetHeight;
    div.style.left = Math.max(0, Math.min(W - w, (look.x || 0) * W)) + "px";
    div.style.top = Math.max(0, Math.min(H - h, (look.y || 0) * H)) + "px";
  }

  // A bubble chart's legend as the program's: a column per series, its name
  // over a row per size level, each a sample bubble of that level's
  // diameter in the series' shape and its colour there, beside the level's
  // value as the server wrote it.
  function bubbleSizes(div, m, look) {
    div.classList.add("bubble-legend");
    const levels = m.sizeLegend;
    const maxD = m.maxDiameter || 126, minD = (m.minShare || 0) * maxD;
    m.series.forEach((s, k) => {
      const column = el("div", "legend-column");
      column.appendChild(el("div", "legend-name", s.name));
      levels.shares.forEach((q, i) => {
        const d = minD + (m.zMax > 0 ? q : 0) * (maxD - minD);
        const row = el("div", "legend-item");
        if (i > 0) row.style.marginTop = (look.chipSpacing || 0) + "px";
        const slot = el("span", "legend-slot");
        slot.style.width = maxD + "px";
        const sample = el("span", "legend-bubble");
        sample.style.width = sample.style.height = d + "px";
        sample.style.backgroundColor = rgba((levels.colors[k] || [])[i] || s.color, s.alpha);
        if (s.marker === 3) sample.style.clipPath = "polygon(50% 0, 100% 100%, 0 100%)";
        else if (s.marker !== 2) sample.style.borderRadius = "50%";
        slot.appendChild(sample);
        row.append(slot, el("span", "legend-text", levels.texts[i] || ""));
        column.appendChild(row);
      });
      div.appendChild(column);
    });
  }

  function legendEntries(m) {
    const first = m.series[0] || { labels: [], colors: [] };
    if (m.kind === "pie") return first.labels.map((n, i) => ({ name: n, color: first.colors[i] }));
    if (m.kind === "venn") return (m.sets || []).map((n, i) => ({ name: n, color: first.colors[i] }));
    if (m.kind === "wordcloud" || m.kind === "map") return [];
    return m.series.map((s) => ({ name: s.name, color: s.color }));
  }

  // A series' markers as a data set's point settings; a point chart always shows its points.
  function points(s, always) {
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
  function placeBars(m, data, category, horizontal, options) {
    const b = m.slots;
    if (!b || !(b.groups > 0) || !(b.width > 0)) return;
    const labels = data.labels || [];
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
      ticks = labels.map((label, k) => ({ value: k, label: label }));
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
    category.grid = { display: false, offset: false };
    category.afterBuildTicks = (sc) => { sc.ticks = ticks.map((t) => ({ value: t.value })); };
    category.ticks.callback = (v, i) => (ticks[i] && ticks[i].label !== undefined ? ticks[i].label : "");
    category.ticks.autoSkip = false;
    category.ticks.maxRotation = 0;
    options.plugins.tooltip.callbacks.title = (items) => (items.length ? labels[items[0].dataIndex] || "" : "");
  }

  function chartConfig(m) {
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
        m.kind === "line" ? Object.assign({ spanGaps: !!m.spanGaps, showLine: s.line !== false,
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
      if (m.kind === "bar") placeBars(m, data, category, horizontal, options);
      options.scales = horizontal ? { x: value, y: category } : { x: category, y: value };
    } else if (m.kind === "pie") {
      type = "doughnut";
      // Slices apart by the program's gap, in the chart's background.
      const gap = typeof m.gap === "number" && m.gap >= 0.5 ? m.gap : 0;
      data = { labels: first.labels, datasets: m.series.map((s) => ({ label: s.name, data: s.y, backgroundColor: s.colors,
                                                                      borderWidth: gap, borderColor: m.background || "#ffffff" })) };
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
    // Room at the plot's edges for the labels of the points at its ends.
    if ((m.kind === "line" || m.kind === "scatter") && m.series.some((s) => s.dataLabels && s.dataLabels.length)) {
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

  const SVG = "http://www.w3.org/2000/svg";
  function svg(tag, attrs) {
    const e = document.createElementNS(SVG, tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    return e;
  }

  // The Venn diagram as the program draws it: the circles and the places
  // of the set labels and region numbers come from the server in the
  // diagram's own units; the diagram is fitted into the area with room for
  // the widest set name on every side, and each text's top-left corner
  // stands at its carried point plus shares of its own size.
  function venn(box, m) {
    const s = m.series[0];
    const W = box.clientWidth || 300, H = box.clientHeight || 200;
    const drawing = svg("svg", { width: W, height: H, class: "venn" });
    box.appendChild(drawing);
    const circles = m.circles || [];
    if (!circles.length) return;
    const primary = m.primaryFont || {}, secondary = m.secondaryFont || {};
    const styled = (e, f) => {
      if (f.size > 0) e.style.fontSize = f.size * 0.75 + "px";
      e.style.fontWeight = f.bold ? "bold" : "normal";
      e.style.fontStyle = f.italic ? "italic" : "normal";
      if (f.color) e.style.fill = f.color;
    };
    // A text of lines, the first in the primary font, centred on each other.
    const text = (lines, cls) => {
      const t = svg("text", { class: cls, "text-anchor": "middle" });
      lines.forEach((line, k) => {
        const span = svg("tspan", { x: 0, dy: k ? "1.2em" : 0 });
        span.textContent = line;
        styled(span, k ? secondary : primary);
        t.appendChild(span);
      });
      drawing.appendChild(t);
      return t;
    };
    let mw = 0, mh = 0;
    (m.sets || []).forEach((setName) => {
      const t = text([setName], "venn-set"), b = t.getBBox();
      mw = Math.max(mw, b.width);
      mh = Math.max(mh, b.height);
      drawing.removeChild(t);
    });
    const src = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    circles.forEach((c) => {
      src.x0 = Math.min(src.x0, c.x - c.r); src.x1 = Math.max(src.x1, c.x + c.r);
      src.y0 = Math.min(src.y0, c.y - c.r); src.y1 = Math.max(src.y1, c.y + c.r);
    });
    src.x0 -= mw; src.x1 += mw; src.y0 -= mh; src.y1 += mh;
    const sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    if (!(sw > 0) || !(sh > 0)) return;
    // The box scaled to fit the area inside the margins, in its middle.
    const tw = Math.max(W - 2 * mw, 0.0001), th = Math.max(H - 2 * mh, 0.0001);
    const k = tw / th >= sw / sh ? th / sh : tw / sw;
    const fx = W / 2 - sw * k / 2, fy = H / 2 - sh * k / 2;
    const place = (p) => ({ x: fx + (p[0] - src.x0) * k, y: fy + (p[1] - src.y0) * k });
    circles.forEach((c, i) => {
      const p = place([c.x, c.y]);
      drawing.appendChild(svg("circle", { cx: p.x, cy: p.y, r: c.r * k, fill: s.colors[i] || "#888",
                                        "fill-opacity": m.alpha === undefined ? 0.68 : m.alpha, "stroke-opacity": 0 }));
    });
    (m.texts || []).forEach((t) => {
      const lines = t.lines || [];
      if (!lines.some((l) => l !== "")) return;
      const e = text(lines, t.circle >= 0 ? "venn-set" : "venn-count");
      const b = e.getBBox(), p = place(t.at);
      const left = p.x + t.shares[0] * b.width, upper = p.y + t.shares[1] * b.height;
      e.setAttribute("transform", "translate(" + (left - b.x) + "," + (upper - b.y) + ")");
      if (t.circle >= 0) e.dataset.circle = t.circle;
      else e.dataset.position = t.position;
    });
  }

  // The word cloud as the server placed it with the program's placement:
  // each placed word at the start of its baseline, its font's em and whether
  // it reads upwards, in the units of the plot it was placed on, scaled
  // alike both ways to fit the box and centred there. The words are drawn in
  // the font they were measured in, without kerning, as measured.
  function wordcloud(box, m) {
    const s = m.series[0];
    const W = box.clientWidth || 300, H = box.clientHeight || 200;
    const canvas = el("canvas");
    canvas.width = W;
    canvas.height = H;
    box.appendChild(canvas);
    const g = canvas.getContext("2d");
    if (m.chartFill) {
      g.fillStyle = rgba(m.chartFill, m.chartFillAlpha);
      g.fillRect(0, 0, W, H);
    }
    const plot = m.plot || [W, H];
    const k = Math.min(W / plot[0], H / plot[1]);
    const dx = (W - plot[0] * k) / 2, dy = (H - plot[1] * k) / 2;
    const family = '"' + (m.font || "Open Sans") + '", sans-serif';
    const theme = m.theme || [];
    const drawn = [];
    if ("fontKerning" in g) g.fontKerning = "none";
    (m.placed || []).forEach((p) => {
      const word = s.labels[p.rank];
      if (word === undefined || word === null) return;
      const px = p.em * k, x = dx + p.x * k, y = dy + p.y * k;
      g.save();
      g.font = px + "px " + family;
      g.fillStyle = s.colors[p.rank] || blend(theme, 0.5);
      const color = g.fillStyle;
      g.textBaseline = "alphabetic";
      g.textAlign = "left";
      const ink = g.measureText(word);
      const inkW = ink.actualBoundingBoxLeft + ink.actualBoundingBoxRight;
      const inkH = ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent;
      g.translate(x, y);
      if (p.up) g.rotate(-Math.PI / 2);
      g.fillText(word, 0, 0);
      g.restore();
      // The drawn ink's box on the canvas.
      const box0 = p.up
        ? { x: x - ink.actualBoundingBoxAscent, y: y - ink.actualBoundingBoxRight, w: inkH, h: inkW }
        : { x: x - ink.actualBoundingBoxLeft, y: y - ink.actualBoundingBoxAscent, w: inkW, h: inkH };
      drawn.push({ word: word, rank: p.rank, size: px, color: color, x: box0.x, y: box0.y, w: box0.w, h: box0.h,
        upright: !!p.up });
    });
    canvas.dataset.words = JSON.stringify(drawn);
  }

  // A map: each shape layer's regions in their colours over no base map
  // (there is none to serve), the map's plane as it is, north up; the first
  // layer on top.
  function mapChart(box, m) {
    if (typeof L === "undefined") {
      box.appendChild(el("div", "pane-reason", "The server's installation lacks the map library"));
      return false;
    }
    const room = el("div", "map-area");
    box.appendChild(room);
    if (m.background) room.style.backgroundColor = m.background;
    const map = L.map(room, { crs: L.CRS.Simple, minZoom: -40, maxZoom: 40, zoomSnap: 0, attributionControl: false });
    let bounds = null;
    const drawn = [], items = [];
    for (let li = m.layers.length - 1; li >= 0; li--) {
      const layer = m.layers[li];
      layer.shapes.forEach((shape) => {
        const p = shape.points;
        const at = (k) => [p[2 * k + 1], p[2 * k]];
        let item;
        if (shape.type === 1) {
          const t = shape.triangles, parts = [];
          for (let k = 0; k + 2 < t.length; k += 3) parts.push([[at(t[k]), at(t[k + 1]), at(t[k + 2])]]);
          if (!parts.length) return;
          item = L.polygon(parts, { stroke: false, fill: true, fillColor: shape.color, fillOpacity: layer.alpha,
                                    fillRule: "nonzero", className: "region" });
        } else {
          const strips = [];
          let first = 0;
          shape.strips.forEach((n) => {
            const strip = [];
            for (let k = first; k < first + n; k++) strip.push(at(k));
            first += n;
            if (strip.length > 1) strips.push(strip);
          });
          if (!strips.length) return;
          item = L.polyline(strips, { color: shape.color, weight: layer.lineSize > 0 ? layer.lineSize : 1,
                                      opacity: layer.alpha, className: "region" });
        }
        item.addTo(map);
        if (shape.key) item.bindTooltip(shape.key, { sticky: true });
        items.push([item, shape, layer]);
        bounds = bounds ? bounds.extend(item.getBounds()) : L.latLngBounds(item.getBounds().getSouthWest(), item.getBounds().getNorthEast());
        drawn.push({ key: shape.key, color: shape.color });
      });
    }
    // The coordinate layers above the shapes, the first on top.
    const coords = [];
    for (let li = (m.coords || []).length - 1; li >= 0; li--) {
      const layer = m.coords[li];
      const p = layer.points;
      for (let k = 0; k + 2 < p.length; k += 3) {
        const ring = layer.ring && layer.ringSize > 0;
        const dot = L.circleMarker([p[k + 1], p[k]], {
          radius: layer.radius, stroke: !!ring, color: layer.ring || p[k + 2], weight: ring ? layer.ringSize : 0,
          opacity: layer.alpha, fill: true, fillColor: p[k + 2], fillOpacity: layer.alpha, className: "coord" });
        dot.addTo(map);
        if (layer.name) dot.bindTooltip(layer.name, { sticky: true });
        bounds = bounds ? bounds.extend(dot.getLatLng()) : L.latLngBounds(dot.getLatLng(), dot.getLatLng());
        coords.push({ layer: li, color: p[k + 2] });
      }
    }
    room.dataset.points = JSON.stringify(coords);
    const reach = 8 + Math.max(0, ...(m.coords || []).map((c) => c.radius));
    if (bounds) map.fitBounds(bounds, { padding: [reach, reach], animate: false });
    // Each region's key on its path, for whoever reads the page.
    items.forEach(([item, shape]) => {
      const node = item.getElement();
      if (node) {
        node.setAttribute("data-key", shape.key);
        node.setAttribute("data-value", shape.value === null ? "" : String(shape.value));
      }
    });
    room.dataset.regions = JSON.stringify(drawn);
    mapSteps(box, m, items);
    return true;
  }

  // A map whose layers have several time steps: a timeline over them, on
  // the last step at first as the program shows a map until its timeline is
  // moved. Each layer shows the row the program's renderer takes at that
  // point of the timeline (its rows spread over the whole of it).
  function mapSteps(box, m, items) {
    const count = Math.max(1, ...m.layers.map((l) => l.steps || 1));
    if (count < 2) return;
    const labels = m.steps || [];
    const bar = el("div", "map-timeline");
    const input = Object.assign(el("input", "map-steps"), { type: "range", min: "0", max: String(count - 1), step: "1",
                                                           value: String(count - 1) });
    const shown = el("span", "map-step");
    bar.append(input, shown);
    box.appendChild(bar);
    const show = () => {
      const s = parseInt(input.value, 10) || 0;
      const t = count > 1 ? s / (count - 1) : 1;
      shown.textContent = labels[s] !== undefined ? labels[s] : String(s + 1);
      box.dataset.step = String(s);
      items.forEach(([item, shape]) => {
        if (!shape.steps) return;
        const rows = shape.steps.length;
        const r = Math.min(rows - 1, Math.max(0, Math.floor(rows * t)));
        const [value, colour] = shape.steps[r];
        if (shape.type === 1) item.setStyle({ fillColor: colour });
        else item.setStyle({ color: colour });
        const node = item.getElement();
        if (node) node.setAttribute("data-value", value === null ? "" : String(value));
      });
    };
    input.addEventListener("input", show);
    show();
  }

  // A drawn diagram's title in the chart's title font.
  function chartTitle(j) {
    const t = el("div", "chart-title", j.title);
    const f = j.titleFont || {};
    if (f.color) t.style.color = f.color;
    if (f.size > 0) t.style.fontSize = f.size * 0.75 + "px";
    t.style.fontWeight = f.bold === false ? "normal" : "bold";
    t.style.fontStyle = f.italic ? "italic" : "normal";
    return t;
  }

  // A 3-D scatter chart projected as the program projects it: the camera
  // looks at the data box of the first series from the chart's stored zoom
  // through the program's perspective (20 degrees, aspect 1.33 stretched to
  // the pane); every series' points in its colour, the three axis lines from
  // the box's least corner with their titles at their far ends. Dragging
  // turns the camera as a drag turns it in the program.
  function scatter3d(room, j) {
    const canvas = el("canvas", "scatter3d");
    canvas.style.width = "100%";
    canvas.style.height = "100%";
    canvas.style.touchAction = "none";
    room.appendChild(canvas);
    const cam = j.camera || {};
    let zd = (cam.z || [0, -1, 0]).slice(), yd = (cam.y || [0, 0, 1]).slice();
    const zoom = cam.zoom > 0 ? cam.zoom : 1;
    const b = j.box;
    const size = j.pointSize > 0 ? j.pointSize : 6;
    const reciprocal = (lo, hi) => { const e = hi - lo; return e > 0 && isFinite(e) ? 1 / e : 1; };
    const cross = (a, c) => [a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]];
    // A data point to the pane's pixels, or null behind the eye.
    const project = (p, w, h) => {
      const n = [(p[0] - (b[0] + 0.5 * (b[1] - b[0]))) * 2 * reciprocal(b[0], b[1]),
                 (p[1] - (b[2] + 0.5 * (b[3] - b[2]))) * reciprocal(b[2], b[3]),
                 (p[2] - (b[4] + 0.5 * (b[5] - b[4]))) * reciprocal(b[4], b[5])];
      const xd = cross(yd, zd);
      const v = [0, 1, 2].map((k) => n[0] * xd[k] + n[1] * yd[k] + n[2] * zd[k]);
      v[2] += zoom - 8;
      const depth = -v[2];
      if (!(depth > 0)) return null;
      return [(4.264122 * v[0] / depth + 1) * 0.5 * w, (5.6712818 * v[1] / depth + 1) * 0.5 * h];
    };
    const turn = (dx, dy) => {
      const yaw = 0.07 * dx * Math.PI / 180, pitch = 2 * dy * 0.07 * Math.PI / 180;
      const aboutX = (v) => { const c = Math.cos(-pitch), s = Math.sin(-pitch); return [v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]]; };
      const aboutY = (v) => { const c = Math.cos(yaw), s = Math.sin(yaw); return [c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]]; };
      zd = aboutY(aboutX(zd));
      yd = aboutY(aboutX(yd));
    };
    const marker = (ctx, shape, x, y) => {
      const r = size / 2;
      ctx.beginPath();
      if (shape === 2) ctx.rect(x - r, y - r, size, size);
      else if (shape === 3) { ctx.moveTo(x, y - r); ctx.lineTo(x + r, y + r); ctx.lineTo(x - r, y + r); ctx.closePath(); }
      else ctx.arc(x, y, r, 0, 2 * Math.PI);
      ctx.fill();
    };
    const draw = () => {
      const w = Math.max(1, room.clientWidth), h = Math.max(1, room.clientHeight);
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext("2d");
      ctx.clearRect(0, 0, w, h);
      const drawn = { w: w, h: h, camera: { z: zd, y: yd, zoom: zoom }, axes: [], series: [] };
      if (b) {
        const o = [b[0], b[2], b[4]];
        const ends = [[b[1], b[2], b[4]], [b[0], b[3], b[4]], [b[0], b[2], b[5]]];
        ends.forEach((end, k) => {
          const axis = (j.axes || [])[k] || {};
          const from = project(o, w, h), to = project(end, w, h);
          if (!from || !to || axis.show === false) return;
          ctx.strokeStyle = (j.axisColors || [])[k] || "#000000";
          ctx.lineWidth = 1;
          ctx.beginPath();
          ctx.moveTo(from[0], from[1]);
          ctx.lineTo(to[0], to[1]);
          ctx.stroke();
          if (axis.title) {
            ctx.fillStyle = (axis.font && axis.font.color) || "#000000";
            ctx.font = "12px sans-serif";
            ctx.fillText(axis.title, to[0] + 4, to[1] - 4);
          }
          drawn.axes.push({ from: from, to: to, title: axis.title || "" });
        });
      }
      j.series.forEach((s) => {
        const marks = [];
        const shape = s.marker >= 1 && s.marker <= 3 ? s.marker : 0;
        ctx.fillStyle = rgba(s.color, s.alpha);
        for (let k = 0; b && k < s.x.length; k++) {
          const p = [s.x[k], s.y[k], s.z[k]];
          if (p.some((v) => v === null || !isFinite(v))) continue;
          const at = project(p, w, h);
          if (!at) continue;
          if (shape) marker(ctx, shape, at[0], at[1]);
          marks.push({ x: p[0], y: p[1], z: p[2], px: at[0], py: at[1] });
        }
        drawn.series.push({ name: s.name, color: s.color, marker: shape, points: marks });
      });
      canvas.dataset.drawn = JSON.stringify(drawn);
    };
    let last = null;
    canvas.addEventListener("pointerdown", (e) => {
      last = [e.clientX, e.clientY];
      try { canvas.setPointerCapture(e.pointerId); } catch (ignored) { /* a pointer the browser does not know */ }
    });
    canvas.addEventListener("pointermove", (e) => {
      if (!last) return;
      turn(e.clientX - last[0], e.clientY - last[1]);
      last = [e.clientX, e.clientY];
      draw();
    });
    const end = () => { last = null; };
    canvas.addEventListener("pointerup", end);
    canvas.addEventListener("pointercancel", end);
    draw();
  }

  function chart(div, pane) {
    div.classList.add("chart-pane");
    fetch(base + "chart/" + path + "/" + pane.index, { credentials: "same-origin" })
      .then(answered)
      .then(({ ok, j }) => {
        if (!ok || j.show !== "chart") {
          div.dataset.show = "unavailable";
          placeholder(div, pane, (j && (j.reason || j.error)) || "The chart did not load");
          div.dataset.loaded = "error";
          return;
        }
        if (j.background) div.style.backgroundColor = j.background;
        div.dataset.kind = j.kind;
        const box = el("div", "chart-box");
        div.appendChild(box);
        if (j.why || j.cut) div.appendChild(el("div", "chart-note", (j.cut ? "Only the first rows are drawn. " : "") + (j.why || "")));
        div.appendChild(valuesTable(j));
        if (j.kind === "scatter3d") {
          box.classList.add("diagram");
          if (j.title) box.appendChild(chartTitle(j));
          const room = el("div", "chart-area");
          box.appendChild(room);
          scatter3d(room, j);
          legendBox(box, j, legendEntries(j));
          div.dataset.loaded = "1";
          return;
        }
        if (j.kind === "venn" || j.kind === "wordcloud" || j.kind === "map") {
          box.classList.add("diagram");
          if (j.title) box.appendChild(chartTitle(j));
          const room = el("div", "chart-area");
          box.appendChild(room);
          if (j.kind === "map") {
            div.dataset.loaded = mapChart(room, j) ? "1" : "error";
            return;
          }
          (j.kind === "venn" ? venn : wordcloud)(room, j);
          legendBox(box, j, legendEntries(j));
          div.dataset.loaded = "1";
          return;
        }
        if (typeof Chart === "undefined") {
          box.appendChild(el("div", "pane-reason", "The server's installation lacks the chart library"));
          div.dataset.loaded = "error";
          return;
        }
        const canvas = el("canvas");
        box.appendChild(canvas);
        j.$width = box.clientWidth;
        j.$height = box.clientHeight;
        const config = chartConfig(j);
        config.plugins = [pieSlices, barColours, dataLabels, trendLines];
        const made = new Chart(canvas, config);
        made.$model = j;
        made.update();
        legendBox(box, j, legendEntries(j));
        div.dataset.loaded = "1";
      })
      .catch(() => { placeholder(div, pane, "The chart did not load"); div.dataset.loaded = "error"; });
  }

  function area(div, pane) {
    div.classList.add("area-pane");
    titled(div, pane);
    const scroller = el("div", "table-scroll");
    div.appendChild(scroller);
    fetch(base + "area/" + path + "/" + pane.index, { credentials: "same-origin" })
      .then(answered)
      .then(({ ok, j }) => {
        if (!ok || j.show !== "area") {
          div.dataset.show = "unavailable";
          scroller.appendChild(el("div", "pane-reason", (j && (j.reason || j.error)) || "The worksheet did not load"));
          div.dataset.loaded = "error";
          return;
        }
        const t = el("table", "area");
        if (j.fontSize > 0) t.style.fontSize = j.fontSize * 0.75 + "pt";
        const head = el("tr", "head");
        head.appendChild(el("th", "corner", ""));
        j.columnNames.forEach((columnName, c) => {
          const th = el("th", "", columnName);
          const w = j.widths[c];
          if (w > 0) th.style.width = th.style.minWidth = th.style.maxWidth = w + "px";
          head.appendChild(th);
        });
        const thead = el("thead");
        thead.appendChild(head);
        t.appendChild(thead);
        const body = el("tbody");
        j.cells.forEach((row, r) => {
          const tr = el("tr");
          if (j.heights[r] > 0) tr.style.height = j.heights[r] + "px";
          tr.appendChild(el("th", "row", String(j.row0 + r + 1)));
          row.forEach((cell) => {
            const td = el("td", "", cell.t);
            if (cell.b) td.style.fontWeight = "bold";
            if (cell.i) td.style.fontStyle = "italic";
            if (cell.u) td.style.textDecoration = "underline";
            if (cell.bg) td.style.backgroundColor = cell.bg;
            if (cell.fg) td.style.color = cell.fg;
            td.style.textAlign = cell.h >= 1 ? "right" : cell.h >= 0.5 ? "center" : "left";
            tr.appendChild(td);
          });
          body.appendChild(tr);
        });
        t.appendChild(body);
        scroller.appendChild(t);
        if (pane.fit === 1 || pane.fit === 2) {
          scroller.classList.add("fitted");
          const f = fitBox(pane.fit, t.offsetWidth, t.offsetHeight, scroller.clientWidth, scroller.clientHeight);
          t.style.transformOrigin = "0 0";
          t.style.transform = "translate(" + f.x + "px, " + f.y + "px) scale(" + f.sx + ", " + f.sy + ")";
        }
        if (j.why) div.appendChild(el("div", "chart-note", j.why));
        div.dataset.loaded = "1";
      })
      .catch(() => { scroller.appendChild(el("div", "pane-reason", "The worksheet did not load")); div.dataset.loaded = "error"; });
  }

  function picture(div, pane) {
    div.classList.add("picture");
    const img = el("img");
    img.alt = pane.name;
    img.src = base + "asset/" + path + "/" + encodeURIComponent(pane.asset);
    // An image button with a web link opens it, as on the desktop.
    if (pane.link && /^https?:\/\//.test(pane.link)) {
      const a = el("a", "image-button");
      a.href = pane.link;
      a.target = "_blank";
      a.rel = "noopener noreferrer";
      a.appendChild(img);
      div.appendChild(a);
    } else div.appendChild(img);
  }

  // A widget drawn from its settings; a change sends its value to the
  // server, which keeps it for this browser session, and the panes that
  // read it are drawn again.

  // A check list as the program's "Checkbox Combo": a face over a list that
  // drops down with "Select All" and "Select None" above the items' check
  // boxes and "Cancel" and "OK" below. Cancel puts the marks back as they
  // were when the list opened; OK, or a press outside the list, closes it
  // and sends the marks once when they changed: "+" and the checked items
  // or "-" and the unchecked ones (whichever is shorter), each ended by a
  // new line, the form the session keeps.
  function checkList(row, div, items, given, value, send) {
    const checks = checkMarks(items, given, value);
    let summary = checkSummary(checks), saved = null, changed = false;
    const box = el("div", "widget-checks");
    const face = el("button", "widget-checks-face");
    face.type = "button";
    const faceText = el("span", "widget-checks-text");
    face.append(faceText, el("span", "widget-checks-arrow", "\u25be"));
    const drop = el("div", "widget-checks-list");
    drop.hidden = true;
    const button = (cls, text) => Object.assign(el("button", cls, text), { type: "button" });
    const all = button("widget-checks-all", "Select All"), none = button("widget-checks-none", "Select None");
    const cancel = button("widget-checks-cancel", "Cancel"), ok = button("widget-checks-ok", "OK");
    const list = el("div", "widget-checks-items");
    const inputs = items.map((item, i) => {
      const label = el("label", "widget-check");
      const input = el("input");
      input.type = "checkbox";
      input.value = item;
      input.addEventListener("change", () => {
        checks[i] = input.checked ? 1 : 0;
        changed = true;
        summary = 2;
        shown();
      });
      label.append(input, el("span", "", item));
      list.appendChild(label);
      return input;
    });
    const shown = () => {
      inputs.forEach((input, i) => { input.checked = checks[i] === 1; });
      faceText.textContent = checkFace(summary, items, checks);
      div.dataset.face = faceText.textContent;
    };
    const setAll = (v) => checks.forEach((c, i) => {
      if (c !== v) { checks[i] = v; changed = true; summary = v; }
    });
    all.addEventListener("click", () => { setAll(1); shown(); });
    none.addEventListener("click", () => { setAll(0); shown(); });
    const closeList = (keep) => {
      if (drop.hidden) return;
      drop.hidden = true;
      box.classList.remove("open");
      if (!keep) {
        saved.forEach((c, i) => { checks[i] = c; });
        summary = checkSummary(checks);
        changed = false;
      }
      shown();
      if (keep && changed) {
        changed = false;
        send(checkValue(items, checks));
      }
    };
    cancel.addEventListener("click", () => closeList(false));
    ok.addEventListener("click", () => closeList(true));
    // Over the panes below the face, as wide as it and no narrower than its
    // buttons; above it when the window has no room below and more above,
    // as the program's list opens upwards at the foot of its window. It
    // follows the face when the page scrolls.
    const place = () => {
      const r = face.getBoundingClientRect();
      drop.style.left = r.left + "px";
      drop.style.minWidth = Math.max(r.width, 200) + "px";
      const tall = drop.offsetHeight, below = window.innerHeight - r.bottom;
      drop.style.top = (tall > below && r.top > below ? Math.max(0, r.top - tall) : r.bottom) + "px";
    };
    face.addEventListener("click", () => {
      if (!drop.hidden) { closeList(true); return; }
      saved = checks.slice();
      changed = false;
      drop.hidden = false;
      box.classList.add("open");
      place();
    });
    window.addEventListener("scroll", () => { if (!drop.hidden) place(); }, true);
    window.addEventListener("resize", () => { if (!drop.hidden) place(); });
    document.addEventListener("mousedown", (e) => { if (!drop.hidden && !box.contains(e.target)) closeList(true); });
    const upperRow = el("div", "widget-checks-top"), bottom = el("div", "widget-checks-bottom");
    upperRow.append(all, none);
    bottom.append(cancel, ok);
    drop.append(upperRow, list, bottom);
    box.append(face, drop);
    row.appendChild(box);
    shown();
  }

  function widget(div, pane) {
    div.classList.add("widget-pane");
    const w = pane.widget || { kind: "", grid: [] };
    const grid = w.grid || [];
    const first = (r) => (grid[r] && grid[r][0] !== undefined ? grid[r][0] : "");
    // The label before the widget on its row, as the program draws it; a
    // widget without one has none.
    const row = el("div", "widget-row");
    const label = w.label ? el("span", "widget-label", w.label) : null;
    if (label) row.appendChild(label);
    div.appendChild(row);
    div.dataset.kind = w.kind;
    // A value the server did not keep changed nothing: the widget is drawn
    // again with the value in force (the session's last kept, else its
    // own), and says why beneath it.
    const refused = (why) => {
      div.replaceChildren();
      widget(div, pane);
      div.dataset.sent = "error";
      div.title = why;
      div.appendChild(el("div", "widget-why", why));
    };
    const send = (value) => {
      div.dataset.value = value;
      div.dataset.sent = "0";
      const why = div.querySelector(".widget-why");
      if (why) why.remove();
      div.title = "";
      const body = new URLSearchParams({ pane: pane.name, value: value });
      fetch(base + "widget/" + path, { method: "POST", credentials: "same-origin", body: body })
        .then(answered, unreachable)
        .then(({ ok, j }) => {
          if (!ok) { refused("The value was not kept: " + (j.error || "the server refused it")); return; }
          w.value = value;
          (j.redraw || []).forEach(redraw);
          div.dataset.sent = "1";
        })
        .catch((e) => refused("The value was not sent: " + e.message));
    };
    const kind = w.kind;
    const number = (text, fallback) => { const v = parseFloat(text); return isNum(String(text).trim()) ? v : fallback; };
    if (kind === "Slider" || kind === "Slider - Integer") {
      const integer = kind === "Slider - Integer";
      let low = number(first(2), 0), high = number(first(3), 100);
      if (low >= high) [low, high] = [high, low];
      const input = el("input", "widget-slider");
      input.type = "range";
      input.min = String(low);
      input.max = String(high);
      input.step = integer ? "1" : "any";
      input.value = String(w.value !== null && w.value !== undefined ? number(w.value, 50) : number(first(1), 50));
      const shown = el("span", "widget-value", sliderText(parseFloat(input.value), integer));
      input.addEventListener("input", () => { shown.textContent = sliderText(parseFloat(input.value), integer); });
      input.addEventListener("change", () => send(plainNumber(parseFloat(input.value), integer)));
      row.append(input, shown);
    } else if (w.combo) {
      // The list as the program's combo makes it; an auto list asks the
      // server for its column's values and keeps its own items meanwhile.
      const given = w.value !== null && w.value !== undefined ? w.value : null;
      const fill = (list) => {
        row.replaceChildren(...(label ? [label] : []));
        const items = list.items || [];
        div.dataset.items = JSON.stringify(items);
        if (list.cut) div.title = "Only the first values of the column are listed";
        if (list.checkboxes) {
          checkList(row, div, items, list.checks || [], given, send);
          return;
        }
        const select = el("select", "widget-combo");
        items.forEach((item) => select.appendChild(Object.assign(el("option", "", item), { value: item })));
        const start = list.selected >= 0 && list.selected < items.length ? items[list.selected] : items[0];
        select.value = given !== null && items.indexOf(given) >= 0 ? given : start;
        select.addEventListener("change", () => send(select.value));
        row.appendChild(select);
      };
      fill(w.combo);
      if (w.combo.auto) {
        div.dataset.loaded = "";
        fetch(base + "items/" + path + "/" + pane.index, { credentials: "same-origin" })
          .then(answered)
          .then(({ ok, j }) => {
            if (ok) fill(j);
            else div.title = j.error || "The column's values did not load";
            div.dataset.loaded = ok ? "1" : "error";
          })
          .catch(() => { div.dataset.loaded = "error"; });
        return;
      }
    } else if (kind === "Date Range" || kind === "Date & Time Range") {
      const type = kind === "Date Range" ? "date" : "datetime-local";
      // What the session set, else the two ends as the program shows them.
      const given = w.value !== null && w.value !== undefined ? w.value.split(",") : w.dates || [];
      const from = Object.assign(el("input", "widget-from"), { type: type, value: given[0] || "" });
      const to = Object.assign(el("input", "widget-to"), { type: type, value: given[1] || "" });
      const changed = () => send(from.value + "," + to.value);
      from.addEventListener("change", changed);
      to.addEventListener("change", changed);
      row.append(from, el("span", "", "\u2013"), to);
    } else {
      const input = Object.assign(el("input", "widget-input"), { type: "text", value: w.value || "" });
      input.addEventListener("change", () => send(input.value));
      row.appendChild(input);
    }
    div.dataset.loaded = "1";
  }

  function render(model) {
    document.title = model.name;
    root.textContent = "";
    const panes = model.panes;
    if (!panes.length) { root.appendChild(el("p", "message", "This dashboard has no panes.")); return; }
    // The dashboard's size and each pane's box, as the server placed them.
    const canvas = el("div", "canvas");
    const sized = (m) => {
      canvas.style.width = m.canvas[0] + "px";
      canvas.style.height = m.canvas[1] + "px";
    };
    sized(model);
    canvas.style.backgroundColor = model.background || "#ffffff";
    root.appendChild(canvas);
    let boxes = panes.map((p) => p.box);
    const made = [];
    // A pane drawn again in its place: what a widget's value changed.
    redraw = (i) => {
      const old = made[i];
      if (!old) return;
      old.querySelectorAll("canvas").forEach((c) => { const graph = window.Chart && Chart.getChart(c); if (graph) graph.destroy(); });
      const fresh = makePane(i);
      old.replaceWith(fresh);
      fresh.$draw();
    };
    const makePane = (i) => {
      const pane = panes[i];
      const r = boxes[i];
      const div = el("div", "pane");
      div.dataset.pane = pane.name;
      div.dataset.show = pane.show;
      div.style.left = r[0] + "px";
      div.style.top = r[1] + "px";
      div.style.width = r[2] + "px";
      div.style.height = r[3] + "px";
      if (pane.color) div.style.backgroundColor = pane.color;
      if (pane.fontColor) div.style.color = pane.fontColor;
      if (model.hasBorder) div.style.border = model.borderSize + "px solid " + model.borderColor;
      if (pane.outlineColor && pane.outlineThickness > 0)
        div.style.outline = pane.outlineThickness + "px solid " + pane.outlineColor;
      made[i] = div;
      const kinds = { card: card, table: table, picture: picture, chart: chart, area: area, widget: widget, named: named };
      return Object.assign(div, { $draw: () => {
        if (kinds[pane.show]) kinds[pane.show](div, pane);
        else if (pane.show === "placeholder") placeholder(div, pane, pane.reason);
        else if (pane.show === "unavailable") placeholder(div, pane, "Not available on the web");
      } });
    };
    panes.forEach((pane, i) => {
      if (!pane.leaf) return; // a parent is the room of its children
      const div = makePane(i);
      canvas.appendChild(div);
      div.$draw();
    });
    // A dashboard that fits the window follows it: once the window has
    // stopped changing, the server places the panes for its new size and
    // those whose room changed are drawn again there.
    let settling = 0;
    window.addEventListener("resize", () => {
      if (!model.fitWidth && !model.fitHeight) return;
      clearTimeout(settling);
      settling = setTimeout(() => {
        fetch(base + "dash/" + path + windowSize(), { credentials: "same-origin" })
          .then(answered)
          .then(({ ok, j }) => {
            if (!ok || j.panes.length !== panes.length) return;
            const before = boxes;
            boxes = j.panes.map((p) => p.box);
            sized(j);
            boxes.forEach((b, i) => { if (made[i] && b.some((v, k) => v !== before[i][k])) redraw(i); });
            root.dataset.width = String(j.canvas[0]);
          })
          .catch(() => {});
      }, 150);
    });
    root.dataset.ready = "1";
  }

  // The window's size, which the server places the panes of a fitted dashboard in.
  function windowSize() { return "?w=" + window.innerWidth + "&h=" + window.innerHeight; }

  fetch(base + "dash/" + path + windowSize(), { credentials: "same-origin" })
    .then(answered, unreachable)
    .then(({ ok, j }) => {
      if (!ok) { root.textContent = j.error; root.dataset.ready = "error"; return; }
      render(j);
    }, (e) => { root.textContent = "The dashboard did not load: " + e.message; root.dataset.ready = "error"; })
    .catch((e) => { root.textContent = "The dashboard could not be shown: " + e.message; root.dataset.ready = "error"; });
})();
