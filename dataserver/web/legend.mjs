// A chart's legend where the chart keeps it, a bubble chart's size legend,
// and the chart's values as a hidden table.
import { el } from "./dom.mjs";
import { keptInside, rgba, textPx } from "./looks.mjs";

// The chart's values as a table the page keeps hidden: one row per point.
export function valuesTable(model) {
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

// The legend where the chart keeps it: its top left corner at its share of
// the chart's box, inside the box, a chip and a name per entry.
export function legendBox(box, m, entries) {
  const look = m.legend || {};
  const sized = m.kind === "bubble" && m.sizeLegend && m.series.length > 0;
  if (!look.show || (!sized && !entries.length)) return;
  const div = el("div", "chart-legend");
  const f = look.font || {};
  const px = textPx(f, 12);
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
  div.style.left = keptInside((look.x || 0) * W, w, W) + "px";
  div.style.top = keptInside((look.y || 0) * H, h, H) + "px";
}

// A bubble chart's legend as the program's: a column per series, its name
// over a row per size level, each a sample bubble of that level's
// diameter in the series' shape and its colour there, beside the level's
// value as the server wrote it.
export function bubbleSizes(div, m, look) {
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
