// The widgets drawn from their settings; a change sends its value to the
// server, which keeps it for this browser session, and the panes that read
// it are drawn again.
import { el, request } from "./dom.mjs";
import { checkFace, checkMarks, checkSummary, checkValue, isNum, plainNumber, sliderText } from "./looks.mjs";

// A check list as the program's "Checkbox Combo": a face over a list that
// drops down with "Select All" and "Select None" above the items' check
// boxes and "Cancel" and "OK" below. Cancel puts the marks back as they
// were when the list opened; OK, or a press outside the list, closes it
// and sends the marks once when they changed: "+" and the checked items
// or "-" and the unchecked ones (whichever is shorter), each ended by a
// new line, the form the session keeps.
export function checkList(row, div, items, given, value, send) {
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
    if (drop.parentNode !== box) box.appendChild(drop);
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
  // In a pane drawn at a fitted dashboard's scale the list is drawn at that
  // scale over the page, where the pane would hold it inside itself.
  const place = () => {
    const k = div.offsetWidth > 0 ? div.getBoundingClientRect().width / div.offsetWidth : 1;
    if (Math.abs(k - 1) > 1e-6 && drop.parentNode !== document.body) document.body.appendChild(drop);
    Object.assign(drop.style, drop.parentNode === document.body ? { transform: "scale(" + k + ")", transformOrigin: "0 0" } : {});
    const r = face.getBoundingClientRect();
    drop.style.left = r.left + "px";
    drop.style.minWidth = Math.max(r.width / k, 200) + "px";
    const tall = drop.offsetHeight * k, below = window.innerHeight - r.bottom;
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
  document.addEventListener("mousedown", (e) => {
    if (!drop.hidden && !box.contains(e.target) && !drop.contains(e.target)) closeList(true);
  });
  // Escape closes an open list as its Cancel does.
  document.addEventListener("keydown", (e) => {
    if (drop.hidden || e.key !== "Escape") return;
    e.preventDefault();
    closeList(false);
  });
  const upperRow = el("div", "widget-checks-top"), bottom = el("div", "widget-checks-bottom");
  upperRow.append(all, none);
  bottom.append(cancel, ok);
  drop.append(upperRow, list, bottom);
  box.append(face, drop);
  row.appendChild(box);
  shown();
}

// A search box as the program draws it: its text inset from the left, and
// at its right end the magnifier's button with the magnifier in it, where
// the server's parts of the box put them.
export function searchBox(input, parts) {
  const box = el("span", "widget-search");
  input.style.paddingLeft = parts.textInset + "px";
  input.style.paddingRight = parts.iconBox + "px";
  const ns = "http://www.w3.org/2000/svg";
  const icon = document.createElementNS(ns, "svg");
  icon.setAttribute("class", "widget-search-icon");
  icon.setAttribute("viewBox", "0 0 16 16");
  icon.setAttribute("aria-hidden", "true");
  Object.assign(icon.style, { right: (parts.iconBox - parts.iconLeft - parts.iconSize) + "px", top: parts.iconTop + "px",
                              width: parts.iconSize + "px", height: parts.iconSize + "px" });
  const lens = document.createElementNS(ns, "circle");
  Object.entries({ cx: 6.5, cy: 6.5, r: 4.8 }).forEach(([k, v]) => lens.setAttribute(k, v));
  const handle = document.createElementNS(ns, "line");
  Object.entries({ x1: 10, y1: 10, x2: 14.5, y2: 14.5 }).forEach(([k, v]) => handle.setAttribute(k, v));
  icon.append(lens, handle);
  box.append(input, icon);
  // A press on the magnifier leaves the text, as the program's does.
  icon.addEventListener("mousedown", (e) => { e.preventDefault(); input.blur(); });
  return box;
}

export function widget(div, pane, page) {
  div.classList.add("widget-pane");
  const w = pane.widget || { kind: "", grid: [] };
  const grid = w.grid || [];
  const first = (r) => (grid[r] && grid[r][0] !== undefined ? grid[r][0] : "");
  // The label before the widget on its row, as the program draws it; a
  // widget without one has none.
  const row = el("div", "widget-row");
  // Its room in the pane, as the program lays a widget's row out: a side
  // padding, a row of the UI's text height in the middle of the pane, a
  // gap after the label.
  const room = w.row;
  if (room) {
    Object.assign(row.style, { position: "absolute", left: room.padX + "px", right: room.padX + "px",
                               top: room.rowTop + "px", height: room.rowHeight + "px", gap: room.gap + "px",
                               fontSize: room.fontSize + "px", flexWrap: "nowrap" });
  }
  const label = w.label ? el("span", "widget-label", w.label) : null;
  if (label) row.appendChild(label);
  div.appendChild(row);
  div.dataset.kind = w.kind;
  // A value the server did not keep changed nothing: the widget is drawn
  // again with the value in force (the session's last kept, else its
  // own), and says why beneath it.
  const refused = (why) => {
    div.replaceChildren();
    widget(div, pane, page);
    div.dataset.sent = "error";
    div.title = why;
    const said = el("div", "widget-why", why);
    // Below the row, where the program's widget has nothing.
    if (room) Object.assign(said.style, { position: "absolute", left: room.padX + "px", top: room.rowTop + room.rowHeight + "px" });
    div.appendChild(said);
  };
  // One value on its way at a time: the server keeps the values in the
  // order they were sent, whatever a balancer does with a request whose
  // server went (it may send one again, to another), and a value set
  // while another is on its way waits and goes after it, the latest alone.
  // A value is marked on its way at once, here and on the panes it moves
  // (the page's moving), until those panes show its state; they are drawn
  // again once the last is kept, or refused (the page's settled).
  let sending = false, waiting = null;
  const send = (value, kept) => {
    div.dataset.value = value;
    div.dataset.sent = "0";
    const why = div.querySelector(".widget-why");
    if (why) why.remove();
    div.title = "";
    if (sending) { waiting = { value: value, kept: kept }; return; }
    post(value, kept);
  };
  const post = (value, kept) => {
    sending = true;
    page.moving(pane.index);
    const body = new URLSearchParams({ pane: pane.name, value: value });
    let over = false;
    const refusedWith = (why) => {
      if (over) return;
      over = true;
      sending = false;
      waiting = null;
      refused(why);
      page.settled(pane.index);
    };
    request(page.api("widget"), { method: "POST", credentials: "same-origin", body: body })
      .then(({ ok, lost, j }) => {
        if (!ok) {
          refusedWith((lost ? "The value was not sent: " : "The value was not kept: ") + (j.error || "the server refused it"));
          return;
        }
        over = true;
        sending = false;
        w.value = value;
        if (kept) kept(j);
        const next = waiting;
        waiting = null;
        // The next value leaves before this one is settled: nothing is
        // drawn for a value already overtaken.
        if (next && next.value !== value) post(next.value, next.kept);
        else if (next && next.kept) next.kept(j);
        page.settled(pane.index, j.redraw);
      })
      .catch((e) => refusedWith("The value was not sent: " + e.message));
  };
  const kind = w.kind;
  const number = (text, fallback) => { const v = parseFloat(text); return isNum(String(text).trim()) ? v : fallback; };
  if (kind === "Slider" || kind === "Slider - Integer") {
    const integer = kind === "Slider - Integer";
    // Over the bounds the server holds a sent value to; a slider without
    // them over the range input's own.
    const bounded = typeof w.least === "number" && typeof w.greatest === "number";
    const low = bounded ? w.least : 0, high = bounded ? w.greatest : 100;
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
    // As the window's slider: its value in a box at the row's end as wide
    // as the wider of its two ends' texts, the track in what the row has
    // left (nothing when nothing is left).
    const g = document.createElement("canvas").getContext("2d");
    if (g) {
      g.font = getComputedStyle(row).fontSize + " " + getComputedStyle(row).fontFamily;
      const box = Math.max(g.measureText(sliderText(low, integer)).width, g.measureText(sliderText(high, integer)).width);
      Object.assign(shown.style, { flex: "none", minWidth: "0", width: box + "px", textAlign: "left" });
      Object.assign(input.style, { minWidth: "0", flexBasis: "0" });
    }
  } else if (w.combo) {
    // The list as the program's combo makes it; an auto list asks the
    // server for its column's values and keeps its own items meanwhile.
    const given = w.value !== null && w.value !== undefined ? w.value : null;
    const fill = (list) => {
      row.replaceChildren(...(label ? [label] : []));
      const items = list.items || [];
      div.dataset.items = JSON.stringify(items);
      // Said only while the list shown is cut: the column's own list, once
      // it comes, says whether it is.
      div.title = list.cut ? "Only the first values of the column are listed" : "";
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
      page.ask(page.api("items", pane.index), "items/" + pane.index)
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
    const shown = w.shown || [];
    // Each field shows its end in the program's words (the server's text);
    // a press opens the browser's calendar of a field beneath it that holds
    // the end in the browser's form.
    const end = (cls, value, text) => {
      const box = el("span", "widget-date");
      const face = Object.assign(el("input", "widget-date-text"), { type: "text", readOnly: true, value: text || "" });
      const pick = Object.assign(el("input", cls), { type: type, value: value || "", tabIndex: -1 });
      face.addEventListener("click", () => { try { pick.showPicker(); } catch (e) { pick.focus(); } });
      box.append(face, pick);
      row.appendChild(box);
      return { face: face, pick: pick };
    };
    const from = end("widget-from", given[0], shown[0]);
    row.appendChild(el("span", "widget-dash", "-"));
    const to = end("widget-to", given[1], shown[1]);
    const changed = () => send(from.pick.value + "," + to.pick.value, (j) => {
      if (!j.shown) return;
      from.face.value = j.shown[0];
      to.face.value = j.shown[1];
    });
    from.pick.addEventListener("change", changed);
    to.pick.addEventListener("change", changed);
  } else {
    const input = Object.assign(el("input", "widget-input"), { type: "text", value: w.value || "" });
    input.addEventListener("change", () => send(input.value));
    if (w.search) row.appendChild(searchBox(input, w.search));
    else row.appendChild(input);
  }
  div.dataset.loaded = "1";
}
