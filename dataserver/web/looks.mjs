// What the published page works out of the server's models without the
// page itself: number texts, colours, fits and the widgets' texts.
// Importing it touches nothing, so that each is tried alone (tests/web).

// A size text is a number when the whole text reads as one.
export function isNum(text) {
  return typeof text === "string" && /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text);
}

export function hex(v) { return "#" + (v & 0xFFFFFF).toString(16).padStart(6, "0"); }

// A colour with its alpha as CSS takes it.
export function rgba(color, alpha) {
  if (!color) return "rgba(0,0,0,0)";
  const v = parseInt(color.slice(1), 16);
  const a = alpha === undefined || alpha === null ? 1 : Math.max(0, Math.min(1, alpha));
  return "rgba(" + ((v >> 16) & 255) + "," + ((v >> 8) & 255) + "," + (v & 255) + "," + a + ")";
}

// A pie slice's leader as the program lays it out: from the rim at the
// slice's middle (angle a, clockwise from the right) out to the leader's
// share of the radius, then level, outward, by the line's end; its label
// of w by h beyond that end (on it, for leaders inside the rim).
export function pieLeader(m, cx, cy, r, a, w, h, k) {
  const lead = m.leaders || {};
  const pos = typeof lead.pos === "number" ? lead.pos : 1.3;
  const shift = lead.shift || [0, 0];
  // Spread away from the slices near the start as the server says the
  // program spreads slice k's leader: turned, and its length scaled.
  const spread = (lead.spread || [])[k] || 0, ramp = (lead.ramp || [])[k] || 0;
  const p0 = { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) };
  const p1 = { x: cx + pos * r * Math.cos(a + spread), y: cy + pos * r * Math.sin(a + spread) };
  if (ramp > 0) {
    p1.x = p0.x + (p1.x - p0.x) * ramp;
    p1.y = p0.y + (p1.y - p0.y) * ramp;
  }
  const left = p0.x < cx;
  const elbow = 100 * (lead.end || 0);
  const p2 = { x: p1.x + (left ? -elbow : elbow), y: p1.y };
  const t = pos <= 0.85 ? 0 : pos >= 1 ? 1 : (pos - 0.85) / 0.15;
  const x = left ? p2.x - w / 2 - (shift[0] + t * w / 2) : p2.x - w / 2 + (shift[0] + t * w / 2);
  return { p0: p0, p1: p1, p2: p2, left: left, box: { x: x, y: p2.y - h / 2 + (shift[1] || 0), w: w, h: h },
           line: pos > 1.01 && lead.line !== false, dot: pos > 1 && lead.dot > 0.001 };
}

// A colour between the theme's stops at a weight from 0 to 1.
export function blend(theme, w) {
  if (!theme.length) return "#333333";
  const at = Math.max(0, Math.min(1, w)) * (theme.length - 1);
  const i = Math.min(theme.length - 2, Math.floor(at));
  if (theme.length === 1) return theme[0];
  const f = at - i, a = parseInt(theme[i].slice(1), 16), b = parseInt(theme[i + 1].slice(1), 16);
  const mix = (sh) => Math.round(((a >> sh) & 255) * (1 - f) + ((b >> sh) & 255) * f);
  return "#" + ((mix(16) << 16) | (mix(8) << 8) | mix(0)).toString(16).padStart(6, "0");
}

// A worksheet area: its cells as the server's evaluation left them, in
// their formats, with the sheet's column letters and row numbers.
// Where a table of w by h stands in a box of bw by bh as a worksheet
// area fits its pane: 1 scaled alike both ways into the box and centred,
// 2 stretched to the box, anything else at its own size at the top left.
export function fitBox(fit, w, h, bw, bh) {
  if (!(w > 0 && h > 0 && bw > 0 && bh > 0) || (fit !== 1 && fit !== 2)) return { x: 0, y: 0, sx: 1, sy: 1 };
  if (fit === 2) return { x: 0, y: 0, sx: bw / w, sy: bh / h };
  const s = Math.min(bw / w, bh / h);
  return { x: (bw - w * s) / 2, y: (bh - h * s) / 2, sx: s, sy: s };
}

// Where a box of size, set at `at` along a room, stands as the desktop
// keeps a legend inside its chart: pushed in from the near side, else back
// from the far side, so one larger than its room reaches past the near
// side and its far side (a legend's texts) shows whole.
export function keptInside(at, size, room) {
  if (at < 0) return 0;
  return at + size > room ? room - size : at;
}

// A number as the desktop's widgets write it: no trailing zeros.
export function plainNumber(v, integer) {
  if (!isFinite(v)) return "0";
  return integer ? String(Math.trunc(v)) : String(+v.toPrecision(15));
}

// A text rounded half up to n decimals on its digits, as the program
// rounds a printed number ("1.005000" to 2 gives "1.01"); a point left
// with no decimals goes.
export function decimalRound(text, n) {
  const point = text.indexOf(".");
  if (point < 0 || text.length - point - 1 <= n) return text;
  const q = point + n + 1;
  const digits = text.slice(0, q).split("");
  if (text[q] >= "5" && text[q] <= "9") {
    let i = q, carried = true;
    while (i > 0 && carried) {
      const d = digits[i - 1];
      if (d === ".") --i;
      else if (d === "9") { digits[i - 1] = "0"; --i; }
      else if (d >= "0" && d <= "8") { digits[i - 1] = String(+d + 1); carried = false; }
      else break; // a sign: the new digit goes after it
    }
    if (carried) digits.splice(i, 0, "1");
  }
  const out = digits.join("");
  return out.endsWith(".") ? out.slice(0, -1) : out;
}

// The text a slider shows beside its knob, as the program's slider writes
// it: the value as a float, printed with six decimals and rounded to two,
// or to a whole number for an integer slider ("75.00", "75").
export function sliderText(v, integer) {
  const f = Math.fround(v);
  if (isNaN(f)) return "nan";
  if (!isFinite(f)) return f < 0 ? "-inf" : "inf";
  // Past 1e21 toFixed writes an exponent; such a float is whole.
  const six = Math.abs(f) < 1e21 ? f.toFixed(6) : BigInt(f).toString() + ".000000";
  return decimalRound(six, integer ? 0 : 2);
}

// The summary of a check list's marks, as the program's combo keeps it:
// the one mark all items share (1 checked, 0 not; 0 for no items), else
// 2 for a mix.
export function checkSummary(checks) {
  if (!checks.length) return 0;
  return checks.every((c) => c === checks[0]) ? checks[0] : 2;
}

// The face of a check list as the program's combo shows it: "None
// Selected" or "All Selected" by its summary, else the checked items with
// a comma between.
export function checkFace(summary, items, checks) {
  if (summary === 0) return "None Selected";
  if (summary === 1) return "All Selected";
  return items.filter((item, i) => checks[i] === 1).join(", ");
}

// A point's tip: who it is and its values in the texts the server made of
// them in the chart's number formats (its axes', a size's cells'), alike
// for every kind of chart: a bubble's place and size, a scatter point's
// place, any other point's value. A slice, and a point of a scatter or
// bubble chart with a label of its own, is named by that label, any other
// point by its series.
export function tipText(kind, s, k) {
  const at = (list) => (list && list[k] !== undefined && list[k] !== null ? String(list[k]) : "");
  const own = kind === "pie" || kind === "scatter" || kind === "bubble" ? at(s.labels) : "";
  const who = kind === "pie" ? own : own || s.name || "";
  const head = who ? who + ": " : "";
  if (Array.isArray(s.tips) && s.tips.length) return head + at(s.tips);
  if (kind === "bubble") return head + at(s.xTexts) + ", " + at(s.texts) + " (size " + at(s.zTexts) + ")";
  if (kind === "scatter") return head + at(s.xTexts) + ", " + at(s.texts);
  return head + at(s.texts);
}

// A check list's value as the session keeps it: "+" and the checked items
// or "-" and the unchecked ones, whichever is shorter, each ended by a new
// line.
export function checkValue(items, checks) {
  const on = [], off = [];
  items.forEach((item, i) => (checks[i] === 1 ? on : off).push(item + "\n"));
  const checked = "+" + on.join(""), left = "-" + off.join("");
  return checked.length <= left.length ? checked : left;
}

// A check list's marks (1 checked, 0 not) from the value the session kept,
// else from the marks the list starts with (given, where 0 is unchecked).
export function checkMarks(items, given, value) {
  const kept = typeof value === "string" && /^[+-]/.test(value);
  const marked = kept ? new Set(value.slice(1).split("\n").slice(0, -1)) : null;
  const unchecked = kept && value[0] === "-";
  return items.map((item, i) => (marked ? (marked.has(item) !== unchecked ? 1 : 0) : given[i] !== 0 ? 1 : 0));
}

// A word cloud placed on a plot other than the room of w by h it is drawn
// in is placed again for the room; a room the page rounds to whole pixels
// is the one it was placed for.
export function needsRoom(plot, w, h) {
  return !Array.isArray(plot) || plot.length !== 2 || !(Math.abs(plot[0] - w) < 1) || !(Math.abs(plot[1] - h) < 1);
}

// The centre of a title w by h at its place (shares of the room's width and
// height), moved as little as keeps it inside the room, as the program
// keeps a chart's title inside its chart; the start side wins in a room
// smaller than the title.
export function titleCentre(at, room, w, h) {
  const keep = (c, size, end) => {
    if (c - size / 2 < 0) return size / 2;
    if (c + size / 2 > end) return end - size / 2;
    return c;
  };
  return { x: keep(at[0] * room[0], w, room[0]), y: keep(at[1] * room[1], h, room[1]) };
}

// A chart text's size in the page's pixels: its font's em at the height
// the program draws the text at and the server measures it at for the
// chart's layout; `fallback` for a font without one.
export function textPx(f, fallback) {
  return f && f.em > 0 ? f.em : fallback;
}
