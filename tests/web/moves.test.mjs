// One state per move (moves.mjs): which panes a widget's value marks, when
// the drawings on their way swap together, and which answers are matched
// to the values the server holds.
/* global setImmediate */
import { test } from "node:test";
import assert from "node:assert/strict";

import { stage, valueReaders, widgetMoves } from "../../dataserver/web/moves.mjs";

// A stage whose hooks record what it did; answers settled by hand.
function staged() {
  const log = { swaps: [], dropped: [], again: [] };
  const s = stage({
    swap: (entries) => log.swaps.push(entries.map((e) => ({ i: e.i, good: e.good, why: e.why, moved: e.moved, tag: e.tag }))),
    drop: (e) => log.dropped.push(e.tag),
    again: (i) => log.again.push(i),
  });
  const answer = () => {
    let done;
    const p = new Promise((resolve) => { done = resolve; });
    return { p: p, done: done };
  };
  return { s: s, log: log, answer: answer };
}
const tick = () => new Promise((done) => setImmediate(done));

test("a widget's value marks the panes the server's model says it moves, and no index past the panes", () => {
  const panes = [{ name: "root" }, { widget: { kind: "Slider", moves: [2, 3, 9, -1, 1.5] } }, { show: "card" }, { show: "table" },
                 { widget: { kind: "Text" } }];
  const moves = widgetMoves(panes);
  assert.deepEqual([...moves.entries()], [[1, [2, 3]]]);
  assert.deepEqual([...valueReaders(moves)].sort(), [2, 3]);
  assert.deepEqual([...valueReaders(widgetMoves([]))], []);
});

test("the panes drawn for one move swap together once all have their answers, a failed one with why", async () => {
  const { s, log, answer } = staged();
  const card = answer(), table = answer(), chart = answer();
  s.begin(1, { tag: "card", reads: true }, card.p);
  s.begin(2, { tag: "table", reads: true }, table.p);
  s.begin(3, { tag: "chart", reads: true }, chart.p);
  card.done({ good: true });
  await tick();
  table.done({ good: false, why: "the server could not be reached" });
  await tick();
  assert.deepEqual(log.swaps, [], "nothing swaps while one pane's answers are on their way");
  chart.done({ good: true });
  await tick();
  assert.deepEqual(log.swaps, [[{ i: 1, good: true, why: "", moved: false, tag: "card" },
                                { i: 2, good: false, why: "the server could not be reached", moved: false, tag: "table" },
                                { i: 3, good: true, why: "", moved: false, tag: "chart" }]]);
  assert.equal(s.pending(), 0);
});

test("a newer drawing of a pane overtakes its older one, which is dropped, and a resize's box is kept", async () => {
  const { s, log, answer } = staged();
  const resized = answer(), moved = answer();
  s.begin(1, { tag: "resized", moved: true, reads: true }, resized.p);
  s.begin(1, { tag: "moved", reads: true }, moved.p);
  assert.deepEqual(log.dropped, ["resized"]);
  resized.done({ good: true });
  await tick();
  assert.deepEqual(log.swaps, [], "the overtaken drawing's answers swap nothing");
  moved.done({ good: false, why: "no" });
  await tick();
  assert.deepEqual(log.swaps, [[{ i: 1, good: false, why: "no", moved: true, tag: "moved" }]],
                   "the pane still takes its new box");
});

test("nothing swaps while a value is on its way, and a drawing it overlapped is drawn again once it is settled", async () => {
  const { s, log, answer } = staged();
  const card = answer(), note = answer();
  s.begin(1, { tag: "card 50", reads: true }, card.p);
  s.begin(4, { tag: "note", reads: false }, note.p);
  s.sending();
  assert.ok(s.onWay());
  card.done({ good: true });
  note.done({ good: true });
  await tick();
  assert.deepEqual(log.swaps, [], "the card may be of either value");
  // Settled with nothing drawn for it: the card it overlapped is asked again.
  s.settled();
  assert.deepEqual(log.again, [1]);
  assert.deepEqual(log.swaps, []);
  const again = answer();
  s.begin(1, { tag: "card 51", reads: true }, again.p);
  again.done({ good: true });
  await tick();
  assert.deepEqual(log.swaps.map((l) => l.map((e) => e.tag)), [["card 51", "note"]]);
});

test("a move's panes drawn in the settled turn swap, and a widget that moves nothing settles at once", async () => {
  const { s, log, answer } = staged();
  s.sending();
  const drawn = [];
  s.settled(() => [1, 2].forEach((i) => { const a = answer(); drawn.push(a); s.begin(i, { tag: "p" + i, reads: true }, a.p); }));
  drawn.forEach((a) => a.done({ good: true }));
  await tick();
  assert.deepEqual(log.swaps.map((l) => l.map((e) => e.i)), [[1, 2]]);
  s.sending();
  s.settled();
  assert.deepEqual(log.swaps[1], [], "an empty swap: the widget's own mark goes");
});

// Random moves, drawings and answers against a plain model of what the
// server held: every swap comes with nothing on its way and nothing
// pending left out, and every reading pane it swaps was drawn from
// answers asked and answered in one turn of the values with none on its
// way, so of the values the server holds.
test("generated interleavings: every swap shows one state of the values the server holds", async () => {
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let round = 0; round < 200; round += 1) {
    const readers = new Set([1, 2, 3]);
    let onWay = 0, sent = 0, swapped = 0;
    const live = new Map(); // pane -> { e, answer, tainted }
    const entries = new Set();
    let begin = null;
    const s = stage({
      swap: (list) => {
        swapped += 1;
        assert.equal(onWay, 0, "a swap while a value is on its way");
        assert.equal(list.length, live.size, "a swap leaves a pending pane out");
        for (const e of list) {
          const d = live.get(e.i);
          assert.ok(d && d.e === e && d.answered, "a swap of a drawing not answered or overtaken");
          if (readers.has(e.i)) assert.ok(!d.tainted, "a reading pane drawn from answers of another value");
        }
        live.clear();
      },
      drop: (e) => { assert.ok(entries.has(e)); },
      again: (i) => begin(i),
    });
    begin = (i) => {
      let done;
      const p = new Promise((resolve) => { done = resolve; });
      const e = s.begin(i, { reads: readers.has(i) }, p);
      entries.add(e);
      live.set(i, { e: e, answer: done, tainted: onWay > 0, answered: false });
    };
    for (let step = 0; step < 40; step += 1) {
      const what = random(5);
      if (what === 0) {
        s.sending();
        onWay += 1;
        sent += 1;
        live.forEach((d) => { d.tainted = true; });
      } else if (what === 1 && onWay > 0) {
        onWay -= 1;
        live.forEach((d) => { d.tainted = true; });
        s.settled(() => { if (random(2)) [1, 2].forEach(begin); });
      } else if (what === 2) {
        begin(random(5));
      } else if (live.size) {
        const d = [...live.values()][random(live.size)];
        if (!d.answered) {
          d.answered = true;
          d.answer({ good: random(4) > 0, why: "no" });
        }
      }
      await tick();
    }
    // Everything settles and is answered in the end: the page ends in one state.
    while (onWay > 0) { onWay -= 1; s.settled(); await tick(); }
    for (let n = 0; n < 10 && live.size; n += 1) {
      live.forEach((d) => { if (!d.answered) { d.answered = true; d.answer({ good: true }); } });
      await tick();
    }
    assert.equal(live.size, 0, "round " + round + " ended with drawings pending after " + sent + " values");
    assert.ok(swapped > 0 || entries.size === 0);
  }
});
