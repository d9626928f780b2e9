// The diagrams drawn at the places the server gave them: the Venn
// diagram's circles and texts, the word cloud's words.
import { el, svg } from "./dom.mjs";
import { blend, needsRoom, rgba, textPx } from "./looks.mjs";

// The Venn diagram as the program draws it: the circles and the places
// of the set labels and region numbers come from the server in the
// diagram's own units; the diagram is fitted into the area with room for
// the widest set name on every side, and each text's top-left corner
// stands at its carried point plus shares of its own size. The area is
// room [w, h] where given (the exact room the window gives the pane), else
// the box as laid.
export function venn(box, m, room) {
  const s = m.series[0];
  const given = (k) => (Array.isArray(room) && room[k] > 0 ? room[k] : 0);
  const W = given(0) || box.clientWidth || 300, H = given(1) || box.clientHeight || 200;
  const drawing = svg("svg", { width: W, height: H, class: "venn" });
  box.appendChild(drawing);
  const circles = m.circles || [];
  if (!circles.length) return;
  const primary = m.primaryFont || {}, secondary = m.secondaryFont || {};
  const styled = (e, f) => {
    if (textPx(f, 0) > 0) e.style.fontSize = textPx(f, 0) + "px";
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
export function wordcloud(box, m) {
  const s = m.series[0];
  const W = box.clientWidth || 300, H = box.clientHeight || 200;
  const canvas = el("canvas");
  canvas.width = W;
  canvas.height = H;
  box.appendChild(canvas);
  const g = canvas.getContext("2d");
  const plot = m.plot || [W, H];
  // Placed for this room: on its chart area, where the server put it.
  const placed = Array.isArray(m.room) && Array.isArray(m.at) && !needsRoom(m.room, W, H);
  const k = placed ? 1 : Math.min(W / plot[0], H / plot[1]);
  const dx = placed ? m.at[0] : (W - plot[0] * k) / 2, dy = placed ? m.at[1] : (H - plot[1] * k) / 2;
  if (m.chartFill) {
    g.fillStyle = rgba(m.chartFill, m.chartFillAlpha);
    if (placed) g.fillRect(dx, dy, plot[0], plot[1]);
    else g.fillRect(0, 0, W, H);
  }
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
