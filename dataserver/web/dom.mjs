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

// A reply as { ok, j }: its JSON, or, for an answer that is not JSON, {
// error: its words }. A refusal that names a newer version of the
// dashboard is told to onStale.
export function answered(r) {
  return r.text().then((t) => read(r, t));
}

// The server's JSON object in a reply's text, or null.
function json(text) {
  try {
    const j = JSON.parse(text);
    return j && typeof j === "object" ? j : null;
  } catch (e) {
    return null;
  }
}

// What the page says of an answer that is not the server's JSON, in one
// line: the server's plain words (the listener's own when it is busy or
// stopping), but never a page of HTML, a balancer's error page say, which
// is named by its status alone.
export function replyWords(code, statusText, text) {
  const t = String(text || "").trim();
  const html = /^</.test(t) || /<\/?(html|head|body|title|center|h1)\b/i.test(t);
  if (t && !html) {
    const line = t.split(/\r?\n/)[0].trim();
    return line.length > 200 ? line.slice(0, 199) + "\u2026" : line;
  }
  const named = code + (statusText ? " " + statusText : "");
  if (code === 502 || code === 503 || code === 504) return "the server could not be reached (" + named + ")";
  return "the server answered " + named;
}

function read(r, t) {
  let j = json(t);
  if (!j) j = { error: replyWords(r.status, r.statusText, t) };
  if (!r.ok && !j.error) j.error = "the server answered " + r.status + " " + r.statusText;
  if (!r.ok && j.reload === true) onStale(j.version);
  return { ok: r.ok, j: j };
}

// Whether a reply is a refusal of the moment rather than the server's
// answer: a balancer's or the listener's (502, 503, 504 without the
// server's JSON: no server was up, or the one asked was stopping), or the
// server's own 503 that says when to try again.
export function passing(code, text, retryAfter) {
  if (code !== 502 && code !== 503 && code !== 504) return false;
  return !json(text) || (code === 503 && !!retryAfter);
}

// How long a request is asked again while no server answers it: from the
// first pause, doubling up to the longest, until the bound has passed.
export const AGAIN = { first: 100, longest: 2000, bound: 20000 };

// A request of the page (fetch's url and init) read as answered reads it.
// One that got no answer, or a refusal of the moment (passing), is asked
// again after a pause, until no server has answered it for AGAIN's bound:
// a server that stops or restarts behind a balancer costs the page a wait,
// not an error. What is asked is safe to ask twice (reads, and a widget's
// value, which the server keeps as the same state however often it is
// set). Past the bound the reply is read as it came, marked lost; one that
// never came is { ok: false, lost: true, j: { error } }. options may give
// fetch, sleep and now (for tests).
export function request(url, init, options) {
  const o = Object.assign({ fetch: (u, i) => fetch(u, i), sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
                            now: () => Date.now() }, AGAIN, options);
  // Since when no server has answered: a request that a server worked on
  // for long before it went spends none of the bound.
  let since = null, pause = o.first;
  const once = () =>
    Promise.resolve()
      .then(() => o.fetch(url, init))
      // A reply cut off before its end is one that did not come.
      .then((r) => r.text().then((t) => ({ r: r, t: t }), () => null), () => null)
      .then((got) => {
        const refused = !got || passing(got.r.status, got.t, got.r.headers && got.r.headers.get("Retry-After"));
        if (!refused) return read(got.r, got.t);
        if (since === null) since = o.now();
        if (o.now() - since + pause <= o.bound) {
          const now = pause;
          pause = Math.min(pause * 2, o.longest);
          return o.sleep(now).then(once);
        }
        if (!got) return { ok: false, lost: true, j: { error: "the server could not be reached" } };
        return Object.assign(read(got.r, got.t), { lost: true });
      });
  return once();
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

// A page's requests for its panes, each asked as request asks it; the
// answers that do not depend on the size a pane is drawn at are kept by
// their key, so that the panes a resize draws again at a new size are
// given them again rather than asking the server anew. keep(j) says whether
// an answer is such a one (without keep, every good answer under a key is).
export function asker(options) {
  const kept = new Map();
  let reusing = false, collecting = null;
  return {
    // Runs draw with the kept answers given again to what it asks.
    reuse(draw) {
      reusing = true;
      try { draw(); } finally { reusing = false; }
    },
    // Runs draw, and once every answer it asked for has come (and been
    // drawn by what asked for it), tells whether they all came good:
    // { good, why }, why the first failure's words.
    collect(draw) {
      const before = collecting, asked = [];
      collecting = asked;
      try { draw(); } finally { collecting = before; }
      return Promise.allSettled(asked).then((all) => {
        const bad = all.find((a) => a.status !== "fulfilled" || !a.value.ok);
        if (!bad) return { good: true, why: "" };
        const why = bad.status === "fulfilled" ? bad.value.j.error : bad.reason && bad.reason.message;
        return { good: false, why: why || "no answer" };
      });
    },
    ask(url, key, keep) {
      const held = reusing && key !== undefined ? kept.get(key) : undefined;
      // A copy, so that what one drawing adds to its model stays its own.
      const asked = held ? Promise.resolve({ ok: held.ok, j: structuredClone(held.j) })
        : request(url, { credentials: "same-origin" }, options);
      if (key !== undefined && !held)
        asked.then((a) => {
          if (a.ok && (!keep || keep(a.j))) kept.set(key, { ok: a.ok, j: structuredClone(a.j) });
          else kept.delete(key);
        }, () => kept.delete(key));
      // Counted in the task after the answer's, once what asked for it
      // has drawn it.
      if (collecting) collecting.push(asked.then((a) => new Promise((done) => setTimeout(() => done(a), 0))));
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
