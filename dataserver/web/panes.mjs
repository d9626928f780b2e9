// Each kind of pane drawn in its box and filled from the server; page
// gives the addresses of the dashboard's requests.
import { chartConfig, legendEntries } from "./chart-config.mjs";
import { axisLabels, axisLines, barColours, dataLabels, lineSegments, pieSlices, plotTitle, trendLines } from "./chart-plugins.mjs";
import { venn, wordcloud } from "./diagrams.mjs";
import { answered, chartTitle, el, placeholder, request, titled } from "./dom.mjs";
import { legendBox, valuesTable } from "./legend.mjs";
import { fitBox, needsRoom } from "./looks.mjs";
import { exactRoom, roomStyle } from "./layout.mjs";
import { mapChart } from "./map.mjs";
import { scatter3d } from "./scatter3d.mjs";

// The rows a table pane shows at once.
export const PAGE_ROWS = 100;

export function card(div, pane, page) {
  div.classList.add("card");
  const box = el("div", "card-lines");
  // Each line in the look the server read from its style.
  const c = pane.card || { align: "left", lines: [] };
  c.lines.forEach((f) => {
    const line = el("div", "card-line card-line-" + f.line);
    line.textContent = f.text;
    if (f.line === 1 && f.text[0] === "=") cardValue(line, pane, f.text, page);
    line.style.fontSize = f.fontSize + "px";
    line.style.lineHeight = f.lineHeight + "px";
    line.style.fontWeight = f.bold ? "bold" : "normal";
    line.style.fontStyle = f.italic ? "italic" : "normal";
    if (f.underline) line.style.textDecoration = "underline";
    // Placed as the window places a card's line: centred on the pane (a
    // line wider than it cut alike at both ends), or 5 pixels from the
    // side it is aligned to (cut at the other).
    Object.assign(line.style, { display: "flex", whiteSpace: "nowrap", textAlign: c.align,
                                justifyContent: c.align === "center" ? "center" : c.align === "right" ? "flex-end" : "flex-start" });
    if (f.color) line.style.color = f.color;
    if (f.background) line.style.backgroundColor = f.background;
    if (f.gap > 0) line.style.marginTop = f.gap + "px";
    box.appendChild(line);
  });
  // A centred card's lines are centred on the whole pane.
  if (c.align === "center") box.style.padding = "0";
  div.appendChild(box);
}

// A card's formula as the server's evaluation shows it: the formula stays
// shown, with why, when it fails there.
export function cardValue(line, pane, formula, page) {
  line.classList.add("card-formula");
  line.dataset.loaded = "0";
  page.ask(page.api("card", pane.index), "card/" + pane.index)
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
export function named(div, pane) {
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

// The part of a pane the server says its view stands in (the pane less
// its padding, in the view's own shape when the contents do not stretch),
// as the program lays a table or a worksheet area out in its pane.
function paneRoom(div, pane) {
  const room = el("div", "pane-room");
  Object.assign(room.style, roomStyle(pane.content));
  div.appendChild(room);
  return room;
}

// The width of a table's row numbers, as the window's table makes it for
// its last row's number at the scale the server sends the table's sizes at
// (data/looks/FrameLook); without row numbers, half the border's thickness.
export function rowLabelWidth(last, frame) {
  const scale = frame && frame.scale > 0 ? frame.scale : 16 / 17;
  if (frame && frame.rowLabels === false) return 0.5 * ((frame.format && frame.format.borderThickness) || 0);
  return (Math.max(0, String(Math.max(1, last)).length - 4) * 7 + 35) * scale;
}

// A table column's width as the server sends it; a column past the stored
// widths is as wide as the window makes one (150 at the table's scale).
export function columnWidth(frame, i) {
  const w = frame.widths && frame.widths[i];
  if (w > 0) return w;
  return frame.scale > 0 ? 150 * frame.scale : 0;
}

// A table's title as the window draws it over the table: in a band of the
// height the server sends, ten pixels in from either side, placed along
// the rest by its alignment. The page's pager stands at the band's right,
// so that the rows keep the room the window's table gives them.
function frameTitle(room, title, pager) {
  const line = el("div", "frame-title");
  Object.assign(line.style, { height: title.height + "px", lineHeight: title.height + "px", fontSize: title.fontSize + "px",
                              fontWeight: title.bold ? "bold" : "normal", fontStyle: title.italic ? "italic" : "normal" });
  if (title.color) line.style.color = title.color;
  // At its share of the width the text leaves free.
  const band = el("div", "frame-title-text");
  const text = el("span", "", title.text);
  const share = (title.align || 0) * 100;
  Object.assign(text.style, { position: "relative", left: share + "%", transform: "translateX(-" + share + "%)" });
  band.appendChild(text);
  line.append(band, pager);
  room.appendChild(line);
}

export function table(div, pane, page) {
  div.classList.add("table-pane");
  const room = paneRoom(div, pane);
  const frame = pane.frame || { widths: [], format: {} };
  if (!pane.frame) titled(room, pane);
  const scroller = el("div", "table-scroll");
  const pager = el("div", "pager");
  const prev = el("button", "prev", "\u25C0");
  const next = el("button", "next", "\u25B6");
  const info = el("span", "rows-shown", "");
  pager.append(prev, info, next);
  if (frame.title) {
    frameTitle(room, frame.title, pager);
    room.append(scroller);
  } else {
    room.append(scroller, pager);
  }
  let offset = 0;
  function show(reply) {
    scroller.textContent = "";
    const t = el("table", "frame");
    if (frame.fontSize > 0) t.style.fontSize = frame.fontSize + "px";
    const fmt = frame.format || {};
    if (fmt.apply && fmt.tableBorder) t.style.border = (fmt.borderThickness || 1) + "px solid " + (fmt.borderColor || "#000");
    const head = el("tr", "head");
    // The row numbers down the left, as the window's table shows them: a
    // column as wide as its font and the last number's digits take.
    const labelWidth = rowLabelWidth(offset + reply.rows.length, pane.frame);
    const corner = el("th", "row-corner");
    corner.style.width = corner.style.minWidth = corner.style.maxWidth = labelWidth + "px";
    head.appendChild(corner);
    // The table as wide as its columns, which it then keeps whatever they
    // hold: a table of no width of its own widens a column to its values.
    let total = labelWidth;
    reply.columns.forEach((c, i) => { total += columnWidth(frame, i); });
    if (reply.columns.every((c, i) => columnWidth(frame, i) > 0)) t.style.width = total + "px";
    reply.columns.forEach((c, i) => {
      const th = el("th", "", c.name);
      const w = columnWidth(frame, i);
      if (w > 0) th.style.width = th.style.minWidth = th.style.maxWidth = w + "px";
      if (frame.headerHeight > 0) th.style.height = frame.headerHeight + "px";
      if (fmt.apply) {
        if (fmt.background) th.style.backgroundColor = fmt.background;
        if (fmt.color) th.style.color = fmt.color;
        th.style.fontWeight = fmt.bold ? "bold" : "normal";
        th.style.fontStyle = fmt.italic ? "italic" : "normal";
        if (fmt.underline) th.style.textDecoration = "underline";
        th.style.textAlign = fmt.align === 0 ? "left" : fmt.align === 2 ? "right" : "center";
        if (fmt.headBorder) th.style.border = (fmt.borderThickness || 1) + "px solid " + (fmt.borderColor || "#000");
      }
      head.appendChild(th);
    });
    const thead = el("thead");
    thead.appendChild(head);
    t.appendChild(thead);
    const body = el("tbody");
    reply.rows.forEach((row, r) => {
      const tr = el("tr");
      if (frame.rowHeight > 0) tr.style.height = frame.rowHeight + "px";
      tr.appendChild(el("th", "row-label", frame.rowLabels === false ? "" : String(offset + r + 1)));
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
    // A value centred in its cell, as the window writes it; one too wide
    // for its column from the left, cut at the cell's edge.
    t.querySelectorAll("tbody td").forEach((td) => { if (td.scrollWidth > td.clientWidth + 1) td.classList.add("wide"); });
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
  // The run of the pane's sheet answered without rows: the pane says what
  // the run said, as the window's does.
  function said(why) {
    scroller.textContent = "";
    scroller.appendChild(el("div", "pane-reason", why));
    info.textContent = "No rows";
    prev.disabled = offset === 0;
    next.disabled = true;
    div.dataset.loaded = "1";
  }
  // Only the answer to the latest page asked for is shown: a press of the
  // pager while an earlier page is coming drops that one's answer.
  let asked = 0;
  function load() {
    const url = page.api("rows", pane.index, { offset: offset, count: PAGE_ROWS });
    const number = ++asked;
    const latest = (act) => (a) => { if (number === asked) act(a); };
    page.ask(url, url)
      .then(latest(({ ok, j }) => { if (ok && typeof j.why === "string") said(j.why); else if (ok) show(j); else failed(j.error); }),
        latest((e) => failed(e.message)))
      .catch(latest((e) => failed("the page could not show them (" + e.message + ")")));
  }
  prev.onclick = () => { offset = Math.max(0, offset - PAGE_ROWS); load(); };
  next.onclick = () => { offset += PAGE_ROWS; load(); };
  load();
}

// The room a part of the pane div (box) gives what it shows, in the
// dashboard's own units and at the pane's exact share of the dashboard
// (div.$size, the size the page gave the pane), as the window lays it out
// (exactRoom): the server lays a chart out for the room the window gives
// the same pane, not for the browser's whole pixels.
function roomOf(div, box) {
  const laid = (e) => {
    const s = getComputedStyle(e);
    return [parseFloat(s.width), parseFloat(s.height)];
  };
  return exactRoom(div.$size, laid(div), laid(box));
}

export function chart(div, pane, page) {
  div.classList.add("chart-pane");
  // The chart's box stands before its model is asked for: the one request
  // carries the room the server lays the chart out for.
  const box = el("div", "chart-box");
  div.appendChild(box);
  const laid = roomOf(div, box);
  const size = laid[0] > 0 && laid[1] > 0 ? { w: laid[0], h: laid[1] } : {};
  // A chart the server lays out for no room (one with no content box) is
  // the same at every size: a resize draws it again from its answer.
  page.ask(page.api("chart", pane.index, size), "chart/" + pane.index, (j) => j.show === "chart" && !j.content)
    .then(({ ok, j }) => {
      if (!ok || j.show !== "chart") {
        box.remove();
        div.dataset.show = "unavailable";
        placeholder(div, pane, (j && (j.reason || j.error)) || "The chart did not load");
        div.dataset.loaded = "error";
        return;
      }
      if (j.background) div.style.backgroundColor = j.background;
      div.dataset.kind = j.kind;
      // A bound's cut is said as the server words it (how many of how many):
      // in the band the server left for it under the chart, else under the
      // chart's box.
      const cut = j.cut ? (j.cutNote || "Only the first rows are drawn.") + " " : "";
      if (j.why || j.cut) {
        const note = el("div", "chart-note", cut + (j.why || ""));
        if (j.noteBand > 0) {
          note.classList.add("banded");
          box.appendChild(note);
          bandNote(div, j);
        } else {
          div.appendChild(note);
        }
      }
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
        // A cloud's title stands over it where the chart places it, taking
        // no room from the cloud, as in the window.
        if (j.title) box.appendChild(j.kind === "wordcloud" ? overTitle(chartTitle(j), j) : chartTitle(j));
        const room = el("div", "chart-area");
        box.appendChild(room);
        if (j.kind === "map") {
          div.dataset.loaded = mapChart(room, j) ? "1" : "error";
          return;
        }
        if (j.kind === "wordcloud") {
          cloudInRoom(div, box, room, pane, page, j, j.content ? laid : null);
          return;
        }
        venn(room, j, roomOf(div, room));
        legendBox(box, j, legendEntries(j));
        div.dataset.loaded = "1";
        return;
      }
      if (typeof Chart === "undefined") {
        box.appendChild(el("div", "pane-reason", "The server's installation lacks the chart library"));
        div.dataset.loaded = "error";
        return;
      }
      // The chart in the part of its box the pane gives it: the whole box
      // until the server says where the pane's padding leaves it.
      const room = el("div", "chart-room");
      box.appendChild(room);
      const canvas = el("canvas");
      room.appendChild(canvas);
      const draw = (m) => {
        m.$width = room.clientWidth;
        m.$height = room.clientHeight;
        const config = chartConfig(m);
        // As large as its room in the pane's own units (the library would
        // measure the room as drawn, at the dashboard's scale: the page
        // draws a chart anew for a room of another size itself), and as
        // sharp at that scale as at its own size.
        // (A whole number of device pixels to each of its own, never fewer
        // than one: the library rounds the size down to whole ones.)
        config.options.responsive = false;
        config.options.devicePixelRatio = Math.max(1, Math.ceil((window.devicePixelRatio || 1) * (page.scale ? page.scale() : 1)));
        canvas.width = m.$width;
        canvas.height = m.$height;
        canvas.style.width = m.$width + "px";
        canvas.style.height = m.$height + "px";
        config.plugins = [pieSlices, barColours, lineSegments, axisLines, dataLabels, trendLines, axisLabels, plotTitle];
        const made = new Chart(canvas, config);
        made.$model = m;
        made.update();
        room.querySelectorAll(".chart-legend").forEach((l) => l.remove());
        legendBox(room, m, legendEntries(m));
        return made;
      };
      chartInRoom(div, box, room, j, draw, pane, page, j.content ? laid : null);
    })
    .catch(() => { box.remove(); placeholder(div, pane, "The chart did not load"); div.dataset.loaded = "error"; });
}

// A chart laid out by the server for the box it is drawn in, as the
// program lays a chart out in its pane: the part of the box the pane's
// padding leaves it, and there its plot with axes, or its pie and labels.
// The first model j was laid out for the box of size laid (null when it was
// not laid out for a box).
function chartInRoom(div, box, room, j, draw, pane, page, laid) {
  if (laid) Object.assign(room.style, roomStyle(j.content));
  let shown = draw(j);
  laidForBox(div, box, pane, page, j.kind, laid, (m) => {
    Object.assign(room.style, roomStyle(m.content));
    shown.destroy();
    shown = draw(m);
  });
}

// A banded note as tall as the band the server left under the chart laid
// out by the model j.
function bandNote(div, j) {
  const note = div.querySelector(".chart-note.banded");
  if (note && j.noteBand > 0) note.style.height = j.noteBand + "px";
}

// Asks the server for the chart laid out for its box, unless the first
// model was laid out for the box as it still stands (laid, its size), and
// again whenever the box changes size (the window resized, the pane placed
// anew), so that what is drawn is always the server's layout for the size
// it is drawn at; show draws each answer. A newer size's answer wins over
// an older one's.
function laidForBox(div, box, pane, page, kind, laid, show) {
  let asked = [0, 0], settling = 0;
  const ask = () => {
    if (!box.isConnected && asked[0] > 0) return;
    const [w, h] = roomOf(div, box);
    asked = [w, h];
    if (!(w > 0 && h > 0)) { div.dataset.loaded = "1"; return; }
    delete div.dataset.loaded;
    const current = () => asked[0] === w && asked[1] === h;
    request(page.api("chart", pane.index, { w: w, h: h }), { credentials: "same-origin" })
      .then(({ ok, j }) => {
        if (!current()) return;
        if (ok && j.show === "chart" && j.kind === kind && j.content) {
          bandNote(div, j);
          show(j);
        }
        div.dataset.loaded = "1";
      })
      .catch(() => { if (current()) div.dataset.loaded = "1"; });
  };
  const unchanged = (was) => { const [w, h] = roomOf(div, box); return !needsRoom(was, w, h); };
  if (laid && unchanged(laid)) {
    asked = laid;
    div.dataset.loaded = "1";
  } else ask();
  if (typeof ResizeObserver === "undefined") return;
  const watch = new ResizeObserver(() => {
    if (!box.isConnected) { watch.disconnect(); return; }
    if (unchanged(asked)) return;
    clearTimeout(settling);
    settling = setTimeout(ask, 100);
  });
  watch.observe(box);
}

// A title centred over the chart at its place (shares of the chart's room).
function overTitle(t, m) {
  const at = Array.isArray(m.titlePos) ? m.titlePos : [0.5, 0.035];
  Object.assign(t.style, { position: "absolute", left: at[0] * 100 + "%", top: at[1] * 100 + "%",
                           transform: "translate(-50%, -50%)", padding: "0", whiteSpace: "nowrap", zIndex: "1" });
  return t;
}

// A word cloud placed by the server for the room it is drawn in, as the
// program places a cloud for its pane's plot; if that answer does not come,
// the words placed on the server's own plot, scaled to the room.
function cloudInRoom(div, box, room, pane, page, model, laid) {
  const show = (m, at) => {
    room.textContent = "";
    box.querySelectorAll(".chart-legend").forEach((l) => l.remove());
    // In the part of the room the pane's padding leaves the cloud.
    const inner = el("div", "chart-room");
    Object.assign(inner.style, roomStyle(at));
    room.appendChild(inner);
    wordcloud(inner, m);
    legendBox(box, m, legendEntries(m));
  };
  show(model, laid ? model.content : undefined);
  laidForBox(div, room, pane, page, "wordcloud", laid, (j) => show(j, j.content));
}

// A worksheet area as the program's spreadsheet view of a dashboard shows
// it: its cells alone, without a title, column letters or row numbers.
export function area(div, pane, page) {
  div.classList.add("area-pane");
  const room = paneRoom(div, pane);
  const scroller = el("div", "table-scroll");
  room.appendChild(scroller);
  page.ask(page.api("area", pane.index), "area/" + pane.index)
    .then(({ ok, j }) => {
      if (!ok || j.show !== "area") {
        div.dataset.show = "unavailable";
        scroller.appendChild(el("div", "pane-reason", (j && (j.reason || j.error)) || "The worksheet did not load"));
        div.dataset.loaded = "error";
        return;
      }
      const t = el("table", "area");
      if (j.fontSize > 0) t.style.fontSize = j.fontSize * 0.75 + "pt";
      const body = el("tbody");
      j.cells.forEach((row, r) => {
        const tr = el("tr");
        if (j.heights[r] > 0) tr.style.height = j.heights[r] + "px";
        row.forEach((cell, c) => {
          const td = el("td", "", cell.t);
          const w = j.widths[c];
          if (w > 0) td.style.width = td.style.minWidth = td.style.maxWidth = w + "px";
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
      if (j.why) room.appendChild(el("div", "chart-note", j.why));
      div.dataset.loaded = "1";
    })
    .catch(() => { scroller.appendChild(el("div", "pane-reason", "The worksheet did not load")); div.dataset.loaded = "error"; });
}

export function picture(div, pane, page) {
  div.classList.add("picture");
  const img = el("img");
  img.alt = pane.name;
  img.src = page.api("asset", encodeURIComponent(pane.asset));
  // A picture refused as one of an older version of the dashboard has the
  // page loaded again, as any other answer saying so.
  img.addEventListener("error", () => {
    fetch(img.src, { credentials: "same-origin" }).then(answered).catch(() => {});
  }, { once: true });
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
