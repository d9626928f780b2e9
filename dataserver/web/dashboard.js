// The published dashboard in a web browser: draws each pane in the box the
// server placed it in and fills it from the server. What draws each kind of
// pane is in the modules it imports, none of which touches the page until
// called.
import { apiAddress, asker, el, placeholder, reloadOnce, request, whenStale } from "./dom.mjs";
import { fitScale, movedPanes, paneSize, paneStyle } from "./layout.mjs";
import { area, card, chart, named, picture, table } from "./panes.mjs";
import { stage, valueReaders, widgetMoves } from "./moves.mjs";
import { widget } from "./widgets.mjs";

(function () {
  const root = document.getElementById("dashboard");
  if (!root) return;
  // Draws pane i again in its place (set once the panes are laid out).
  let redraw = () => {};
  // A widget's value leaving for the server, and settled there (set once
  // the panes are laid out).
  let moving = () => {}, settled = (i, then) => then();
  // The version of the dashboard the page draws, its model's: every request
  // after the model names it, so that no pane is drawn from another. The
  // server answers one that names an older version by naming the new one,
  // and the page is loaded again whole for it.
  let version = "";
  // The scale the dashboard is drawn at (its model's), 1 until it comes.
  let scale = 1;
  // A browser that keeps no session storage for the site (it may refuse it)
  // remembers for this page alone.
  const remembered = new Map();
  const memory = { getItem: (k) => (remembered.has(k) ? remembered.get(k) : null), setItem: (k, v) => remembered.set(k, v) };
  whenStale((newer) => {
    let storage = memory;
    try { if (window.sessionStorage) storage = window.sessionStorage; } catch (e) { storage = memory; }
    reloadOnce(newer, storage, "tarvo-reloaded:" + location.pathname, () => location.reload());
  });
  const answers = asker();
  // What the panes ask the server by, and how a widget's move is shown.
  const page = {
    api: (kind, tail, query) =>
      apiAddress(root.dataset.group, root.dataset.name, kind, tail, Object.assign({}, query, { v: version })),
    // Asks for a pane's answer; one that does not depend on the pane's
    // size is given again to the panes a resize draws again.
    ask: (url, key, keep) => answers.ask(url, key, keep),
    // The widget pane i's value leaves for the server: it and the panes it
    // moves are marked at once, until those panes show its state.
    moving: (i) => moving(i),
    // The server kept the value or refused it; redraws lists the panes to
    // draw again for what it now holds.
    settled: (i, redraws) => settled(i, redraws),
    // The scale the dashboard's panes are drawn at.
    scale: () => scale,
  };
  const kinds = { card: card, table: table, picture: picture, chart: chart, area: area, widget: widget, named: named };

  function render(model) {
    version = model.version;
    scale = fitScale(model);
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
    // The pane shown in each place; those drawn to take their places wait
    // in the stage until every one has its answers (moves.mjs).
    const made = [];
    const dropped = (div) => {
      div.querySelectorAll("canvas").forEach((c) => { const graph = window.Chart && Chart.getChart(c); if (graph) graph.destroy(); });
      div.remove();
    };
    const moves = widgetMoves(panes), readers = valueReaders(moves);
    // Every pane drawn again takes its place at once with the others on
    // their way: a move's card and table show one value together. Till
    // then the one shown stays, with a quiet sign that it is updating.
    // A new drawing whose answers did not all come good leaves the one
    // shown, which says in a line that it was not updated and why; but a
    // pane drawn again for a box of its own (the window resized) takes its
    // new box whatever its answers: the one shown stands where the pane no
    // longer is.
    const staged = stage({
      drop: (e) => dropped(e.fresh),
      again: (i) => redraw(i),
      swap: (entries) => {
        entries.forEach((e) => {
          const shown = made[e.i];
          if (!e.good && shown && shown.isConnected && !e.moved) {
            dropped(e.fresh);
            notUpdated(shown, e.why);
            return;
          }
          e.fresh.classList.remove("coming");
          made[e.i] = e.fresh;
          if (shown) dropped(shown);
        });
        // Nothing is on its way now: every pane and widget shows the values kept.
        made.forEach((div) => { if (div) div.classList.remove("updating"); });
        canvas.querySelectorAll('.pane[data-sent="0"]').forEach((w) => { w.dataset.sent = "1"; });
      },
    });
    redraw = (i, moved) => {
      const shown = made[i];
      if (!shown) return;
      const fresh = makePane(i);
      fresh.classList.add("coming");
      shown.classList.add("updating");
      shown.after(fresh);
      staged.begin(i, { fresh: fresh, moved: !!moved, reads: readers.has(i) }, answers.collect(() => fresh.$draw()));
    };
    moving = (i) => {
      staged.sending();
      (moves.get(i) || []).forEach((k) => { if (made[k]) made[k].classList.add("updating"); });
    };
    settled = (i, redraws) => staged.settled(() => (redraws || moves.get(i) || []).forEach((k) => redraw(k)));
    const makePane = (i) => {
      const pane = panes[i];
      const div = el("div", "pane");
      div.dataset.pane = pane.name;
      div.dataset.show = pane.show;
      Object.assign(div.style, paneStyle(model, pane, boxes[i]));
      // Its size as stated, every digit of it: what it shows is laid out
      // for the room the window gives the pane.
      div.$size = paneSize(model, boxes[i]);
      return Object.assign(div, { $draw: () => {
        if (kinds[pane.show]) kinds[pane.show](div, pane, page);
        else if (pane.show === "placeholder") placeholder(div, pane, pane.reason);
        else if (pane.show === "unavailable") placeholder(div, pane, "Not available on the web");
      } });
    };
    panes.forEach((pane, i) => {
      if (!pane.leaf) return; // a parent is the room of its children
      const div = makePane(i);
      made[i] = div;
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
        request(page.api("dash", undefined, windowSize()), { credentials: "same-origin" })
          .then(({ ok, j }) => {
            if (!ok || j.panes.length !== panes.length) return;
            const before = boxes, rescaled = fitScale(j) !== fitScale(model);
            boxes = j.panes.map((p) => p.box);
            model.scale = j.scale;
            scale = fitScale(model);
            // A table's or an area's room in its pane is the server's for the new box.
            j.panes.forEach((p, i) => {
              panes[i].content = p.content;
              if (p.widget && panes[i].widget) panes[i].widget.row = p.widget.row;
            });
            sized(j);
            // A new scale lays every pane's contents out again.
            // Only what depends on a pane's size is asked for again.
            answers.reuse(() =>
              (rescaled ? panes.map((_, i) => i) : movedPanes(before, boxes)).forEach((i) => { if (made[i]) redraw(i, true); }));
            root.dataset.width = String(j.canvas[0]);
          })
          .catch(() => {});
      }, 150);
    });
    root.dataset.ready = "1";
  }

  // A pane that was not drawn again says so at its foot, in one line, until
  // it is drawn again.
  function notUpdated(div, why) {
    div.querySelectorAll(":scope > .pane-stale").forEach((n) => n.remove());
    const note = el("div", "pane-stale", "Not updated: " + why);
    div.appendChild(note);
    div.dataset.stale = why;
  }

  // The window's size, which the server places the panes of a fitted dashboard in.
  function windowSize() { return { w: window.innerWidth, h: window.innerHeight }; }

  request(page.api("dash", undefined, windowSize()), { credentials: "same-origin" })
    .then(({ ok, lost, j }) => {
      if (!ok) { root.textContent = (lost ? "The dashboard did not load: " : "") + j.error; root.dataset.ready = "error"; return; }
      render(j);
    })
    .catch((e) => { root.textContent = "The dashboard could not be shown: " + e.message; root.dataset.ready = "error"; });
})();
