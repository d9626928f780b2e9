// The page's elements and its requests: making elements, a pane's title
// and reason, reading the server's answers.
import { textPx } from "./looks.mjs";

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

export function titled(div, pane) {
  div.appendChild(el("div", "pane-title", pane.sheet || pane.name));
}

export function placeholder(div, pane, text) {
  div.classList.add("placeholder");
  titled(div, pane);
  div.appendChild(el("div", "pane-reason", text));
}

// What the page does when the server says it draws another version of the
// dashboard than the published one (whenStale sets it; nothing until then).
let onStale = () => {};
export function whenStale(act) { onStale = act; }

// A reply as { ok, j }: its JSON, or, for an answer that is not JSON (the
// listener's own when it is busy), { error: its text or its status }. A
// refusal that names a newer version of the dashboard is told to onStale.
export function answered(r) {
  return r.text().then((t) => {
    let j = null;
    try { j = JSON.parse(t); } catch (e) { j = null; }
    if (!j || typeof j !== "object") j = { error: t.trim() };
    if (!r.ok && !j.error) j.error = "the server answered " + r.status + " " + r.statusText;
    if (!r.ok && j.reload === true) onStale(j.version);
    return { ok: r.ok, j: j };
  });
}

// Loads the page again for a newer version of its dashboard, once for each
// version (storage remembers under key the version it was loaded again
// for): the many panes that learn it at once load it once, and a page still
// told so after loading again for that version says why instead of loading
// for ever. True when it loads again.
export function reloadOnce(version, storage, key, reload) {
  if (!version || storage.getItem(key) === version) return false;
  storage.setItem(key, version);
  reload();
  return true;
}
// A request that got no answer at all.
export function unreachable() { throw new Error("the server could not be reached"); }

// A page's requests for its panes, each answer read as answered reads it;
// the answers that do not depend on the size a pane is drawn at are kept
// by their key, so that the panes a resize draws again at a new size are
// given them again rather than asking the server anew. keep(j) says whether
// an answer is such a one (without keep, every good answer under a key is).
export function asker() {
  const kept = new Map();
  let reusing = false;
  return {
    // Runs draw with the kept answers given again to what it asks.
    reuse(draw) {
      reusing = true;
      try { draw(); } finally { reusing = false; }
    },
    ask(url, key, keep) {
      const held = reusing && key !== undefined ? kept.get(key) : undefined;
      // A copy, so that what one drawing adds to its model stays its own.
      if (held) return Promise.resolve({ ok: held.ok, j: structuredClone(held.j) });
      const asked = fetch(url, { credentials: "same-origin" }).then(answered, unreachable);
      if (key !== undefined)
        asked.then((a) => {
          if (a.ok && (!keep || keep(a.j))) kept.set(key, { ok: a.ok, j: structuredClone(a.j) });
          else kept.delete(key);
        }, () => kept.delete(key));
      return asked;
    },
  };
}

export const SVG = "http://www.w3.org/2000/svg";
export function svg(tag, attrs) {
  const e = document.createElementNS(SVG, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  return e;
}

// A drawn diagram's title in the chart's title font.
export function chartTitle(j) {
  const t = el("div", "chart-title", j.title);
  const f = j.titleFont || {};
  if (f.color) t.style.color = f.color;
  if (textPx(f, 0) > 0) t.style.fontSize = textPx(f, 0) + "px";
  t.style.fontWeight = f.bold === false ? "normal" : "bold";
  t.style.fontStyle = f.italic ? "italic" : "normal";
  return t;
}

// The address of one of the dashboard's requests (kind "dash", "chart",
// "rows", ...), with what follows its name (a pane's index, a file) and its
// query's entries, those without a value left out.
export function apiAddress(group, dashboard, kind, tail, query) {
  let at = "/web/api/" + kind + "/" + encodeURIComponent(group) + "/" + encodeURIComponent(dashboard);
  if (tail !== undefined) at += "/" + tail;
  const q = new URLSearchParams();
  Object.entries(query || {}).forEach(([k, v]) => { if (v !== undefined && v !== null && v !== "") q.append(k, String(v)); });
  const text = q.toString();
  return text ? at + "?" + text : at;
}
