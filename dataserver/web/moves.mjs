// One state per move of the page's widgets: the panes drawn again for a
// move (or a resize) take their places together once every one of them
// has its answers, and only while no widget's value is on its way to the
// server, so that no pane shows one value's state beside another's. What
// it draws, swaps and marks is the page's (its hooks); this decides when.

// The panes each widget's value moves, by the widget pane's index, as the
// server's model names them (a widget's moves); indexes that name no pane
// are left out.
export function widgetMoves(panes) {
  const moves = new Map();
  panes.forEach((p, i) => {
    const listed = p && p.widget && Array.isArray(p.widget.moves) ? p.widget.moves : null;
    if (listed) moves.set(i, listed.filter((k) => Number.isInteger(k) && k >= 0 && k < panes.length));
  });
  return moves;
}

// The panes whose answers depend on the widgets' values: those any widget moves.
export function valueReaders(moves) {
  const readers = new Set();
  moves.forEach((list) => list.forEach((i) => readers.add(i)));
  return readers;
}

// The page's drawings on their way, and the widget values on theirs.
// hooks.swap(entries) puts every pending drawing in its place at once (an
// entry: the pane's index i, what begin was given, and good and why of its
// answers); hooks.drop(entry) drops a drawing overtaken by a newer one of
// its pane; hooks.again(i) draws pane i anew, for a drawing whose answers
// may have been computed for other values than those the server now holds.
//
// The server evaluates a pane's request with the session's values as they
// stand when the request reaches it; while a value is on its way they may
// change at any moment. So a drawing's answers are of the values kept
// when it began only if no value was on its way at any time from its
// start to its end: each value sent or settled is a new turn, and a
// drawing is matched to the values of its turn alone.
export function stage(hooks) {
  let turn = 0, onWay = 0;
  const pending = new Map();
  const matches = (e) => !e.reads || (e.clean && e.turn === turn);
  function check() {
    if (onWay > 0) return;
    const all = [...pending.values()];
    if (all.some((e) => !e.done)) return;
    const stale = all.filter((e) => !matches(e));
    if (stale.length) {
      stale.forEach((e) => hooks.again(e.i));
      return;
    }
    pending.clear();
    hooks.swap(all);
  }
  return {
    // A widget's value leaves for the server.
    sending() {
      onWay += 1;
      turn += 1;
    },
    // The server kept it or refused it: what it holds is settled. then(),
    // called before anything is swapped, draws what the value moved, in
    // the new turn.
    settled(then) {
      onWay = Math.max(0, onWay - 1);
      turn += 1;
      if (then) then();
      check();
    },
    onWay: () => onWay > 0,
    pending: () => pending.size,
    // A new drawing of pane i (reads: whether its answers depend on the
    // widgets' values; moved: whether it is drawn for a new box, which it
    // takes whatever its answers), whose answers come as answers, a
    // promise of { good, why }. It overtakes the pane's drawing on its way.
    begin(i, what, answers) {
      const before = pending.get(i);
      const e = Object.assign({}, what, { i: i, turn: turn, clean: onWay === 0, done: false, good: false, why: "" });
      e.moved = !!(what.moved || (before && before.moved));
      if (before) hooks.drop(before);
      pending.set(i, e);
      answers.then((a) => {
        if (pending.get(i) !== e) return;
        Object.assign(e, { done: true, good: !!a.good, why: a.why || "" });
        check();
      }, (err) => {
        if (pending.get(i) !== e) return;
        Object.assign(e, { done: true, good: false, why: (err && err.message) || "no answer" });
        check();
      });
      return e;
    },
    // Swaps at once what can be swapped (nothing on its way).
    check: check,
  };
}
