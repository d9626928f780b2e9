// The page's own workings of the server's models, each alone: node --test.
import { test } from "node:test";
import assert from "node:assert/strict";

import {
  blend, checkFace, checkMarks, checkSummary, checkValue, decimalRound, fitBox, hex, isNum, keptIn, needsRoom, pieLeader,
  plainNumber, rgba, sliderText, tipText, titleCentre,
} from "../../dataserver/web/looks.mjs";

test("a size text is a number only when the whole text reads as one", () => {
  const cases = [["120", true], ["-3.5", true], [".5", true], ["1e3", true], ["*", false], ["30%", false],
                 ["12px", false], ["", false], [" 12", false], [12, false]];
  for (const [text, number] of cases) assert.equal(isNum(text), number, String(text));
});

test("colours as CSS takes them", () => {
  assert.equal(hex(0x1A2B3C), "#1a2b3c");
  assert.equal(hex(0x1000001), "#000001", "past 24 bits is dropped");
  assert.equal(rgba("#ff8000", 0.5), "rgba(255,128,0,0.5)");
  assert.equal(rgba("#ff8000", 2), "rgba(255,128,0,1)");
  assert.equal(rgba("#ff8000"), "rgba(255,128,0,1)");
  assert.equal(rgba(null, 1), "rgba(0,0,0,0)");
  assert.equal(blend(["#000000", "#ffffff"], 0.5), "#808080");
  assert.equal(blend(["#000000", "#ffffff"], -1), "#000000");
  assert.equal(blend(["#000000", "#ff0000", "#ffffff"], 1), "#ffffff");
  assert.equal(blend(["#123456"], 0.7), "#123456");
  assert.equal(blend([], 0.5), "#333333");
});

test("a point's tip is its series and the server's texts of its values, for every kind", () => {
  const s = { name: "Sales", labels: ["North", "South"], texts: ["1,383,758.50", "12.00"], xTexts: ["3", "4"],
              zTexts: ["8.62", "0.10"] };
  const cases = [["bar", 0, "Sales: 1,383,758.50"], ["line", 1, "Sales: 12.00"], ["pie", 0, "North: 1,383,758.50"],
                 ["scatter", 1, "South: 4, 12.00"], ["bubble", 0, "North: 3, 1,383,758.50 (size 8.62)"],
                 ["bar", 5, "Sales: "]];
  for (const [kind, k, text] of cases) assert.equal(tipText(kind, s, k), text, kind + " " + k);
  assert.equal(tipText("bar", { texts: ["7"] }, 0), "7", "a series without a name");
  // The server's tips in the axes' formats win over the cells' texts; a
  // point of a scatter or bubble chart is named by its own label.
  const tipped = { name: "Series1", labels: ["", "North"], texts: ["6762.890000000001", "5"],
                   tips: ["6,762.89", "553,575.05, 107,361 (size 107,361)"] };
  const named = [["bar", 0, "Series1: 6,762.89"], ["bubble", 1, "North: 553,575.05, 107,361 (size 107,361)"],
                 ["bubble", 0, "Series1: 6,762.89"], ["pie", 0, "6,762.89"], ["line", 1, "Series1: 553,575.05, 107,361 (size 107,361)"]];
  for (const [kind, k, text] of named) assert.equal(tipText(kind, tipped, k), text, kind + " " + k);
});

test("a worksheet area fits its pane as the program's worksheet pane fits it", () => {
  // A table of 200 by 100 in boxes of the same shape, wider and taller.
  assert.deepEqual(fitBox(1, 200, 100, 400, 200), { x: 0, y: 0, sx: 2, sy: 2 });
  assert.deepEqual(fitBox(1, 200, 100, 400, 100), { x: 100, y: 0, sx: 1, sy: 1 });
  assert.deepEqual(fitBox(1, 200, 100, 100, 300), { x: 0, y: 125, sx: 0.5, sy: 0.5 });
  assert.deepEqual(fitBox(2, 200, 100, 100, 300), { x: 0, y: 0, sx: 0.5, sy: 3 }, "stretched");
  for (const fit of [0, 3, undefined])
    assert.deepEqual(fitBox(fit, 200, 100, 100, 300), { x: 0, y: 0, sx: 1, sy: 1 }, "not fitted: " + fit);
  assert.deepEqual(fitBox(1, 0, 100, 100, 300), { x: 0, y: 0, sx: 1, sy: 1 }, "an empty table");
});

test("a slider's texts as the program's slider writes them", () => {
  const cases = [[75, false, "75.00"], [75, true, "75"], [0.125, false, "0.13"], [2.675, false, "2.68"],
                 [-0.005, false, "-0.01"], [9.996, false, "10.00"], [99.5, true, "100"], [NaN, false, "nan"],
                 [Infinity, false, "inf"], [-Infinity, true, "-inf"], [1e22, false, "9999999778196308361216.00"]];
  for (const [v, integer, text] of cases) assert.equal(sliderText(v, integer), text, v + " " + integer);
  assert.equal(decimalRound("1.005000", 2), "1.01");
  assert.equal(decimalRound("-9.5", 0), "-10");
  assert.equal(decimalRound("12", 2), "12");
  assert.equal(plainNumber(2.5, false), "2.5");
  assert.equal(plainNumber(3.9, true), "3");
  assert.equal(plainNumber(0.1 + 0.2, false), "0.3");
  assert.equal(plainNumber(Infinity, false), "0");
});

test("a check list's summary and face", () => {
  const cases = [[[], 0, "None Selected"], [[1, 1], 1, "All Selected"], [[0, 0], 0, "None Selected"],
                 [[1, 0, 1], 2, "a, c"]];
  for (const [checks, summary, face] of cases) {
    assert.equal(checkSummary(checks), summary, JSON.stringify(checks));
    assert.equal(checkFace(summary, ["a", "b", "c"], checks), face, JSON.stringify(checks));
  }
});

test("a pie label's leader", () => {
  // Out at 1.3 of the radius to the right, level by the line's end, its label beyond.
  const right = pieLeader({ leaders: { pos: 1.3, end: 0.1, dot: 1 } }, 0, 0, 100, 0, 40, 20);
  assert.deepEqual(right.p0, { x: 100, y: 0 });
  assert.deepEqual(right.p2, { x: 140, y: 0 });
  assert.deepEqual(right.box, { x: 140, y: -10, w: 40, h: 20 });
  assert.equal(right.line, true);
  assert.equal(right.dot, true);
  // To the left the elbow and the label go left; inside the rim no line is drawn.
  const left = pieLeader({ leaders: { pos: 1.3, end: 0.1 } }, 0, 0, 100, Math.PI, 40, 20);
  assert.equal(left.left, true);
  assert.ok(Math.abs(left.p2.x + 140) < 1e-9);
  assert.ok(Math.abs(left.box.x + 180) < 1e-9);
  const inside = pieLeader({ leaders: { pos: 0.5 } }, 0, 0, 100, 0, 40, 20);
  assert.equal(inside.line, false);
  assert.deepEqual(inside.box, { x: 30, y: -10, w: 40, h: 20 }, "centred on its point");
  // Slice 1 spread as the server says: its leader's end turned a quarter
  // turn, its length from the rim doubled; slice 0 as it is.
  const spread = { leaders: { pos: 1.5, end: 0, spread: [0, Math.PI / 2], ramp: [0, 2] } };
  const near = (p, x, y) => Math.abs(p.x - x) < 1e-9 && Math.abs(p.y - y) < 1e-9;
  assert.ok(near(pieLeader(spread, 0, 0, 100, 0, 40, 20, 0).p1, 150, 0));
  const turned = pieLeader(spread, 0, 0, 100, 0, 40, 20, 1);
  assert.ok(near(turned.p0, 100, 0));
  // (0, 150) from the centre, then from the rim's (100, 0) twice as far.
  assert.ok(near(turned.p1, 100 + 2 * (0 - 100), 2 * 150), JSON.stringify(turned.p1));
});

test("a check list's value, the shorter of its checked and its unchecked items, and back", () => {
  const items = ["North", "South", "East"];
  const cases = [[[1, 1, 1], "-"], [[0, 0, 0], "+"], [[1, 0, 0], "+North\n"], [[1, 0, 1], "-South\n"],
                 [[0, 1, 1], "-North\n"]];
  for (const [checks, value] of cases) {
    assert.equal(checkValue(items, checks), value, JSON.stringify(checks));
    assert.deepEqual(checkMarks(items, [1, 1, 1], value), checks, value);
  }
  assert.deepEqual(checkMarks(items, [1, 0, 1], null), [1, 0, 1], "no value kept: the list's own marks");
  assert.deepEqual(checkMarks(items, [1, 1, 1], "North"), [1, 1, 1], "a value of no list");
  assert.equal(checkValue(["a\nb"], [0]), "+", "an item is ended by its new line");
});

test("a cloud is placed again unless it was placed for the room it is drawn in", () => {
  const cases = [[[400, 300], 400, 300, false], [[1000, 512], 400, 300, true], [[400, 300], 400, 301, true],
                 [undefined, 400, 300, true], [[400], 400, 300, true], [[575.2, 295.6], 575, 295, false]];
  for (const [plot, w, h, again] of cases) assert.equal(needsRoom(plot, w, h), again, JSON.stringify([plot, w, h]));
});

test("a chart's title stands at its place, moved no more than keeps it inside the room", () => {
  const cases = [
    [[0.5, 0.02], [400, 300], 100, 20, { x: 200, y: 10 }, "near the top: down to its own half height"],
    [[0.5, 0.5], [400, 300], 100, 20, { x: 200, y: 150 }, "in the middle: where it is"],
    [[0.95, 0.99], [400, 300], 100, 20, { x: 350, y: 290 }, "at the far corner: back inside"],
    [[0.5, 0.5], [60, 300], 100, 20, { x: 50, y: 150 }, "wider than the room: from its start"],
  ];
  for (const [at, room, w, h, centre, why] of cases) assert.deepEqual(titleCentre(at, room, w, h), centre, why);
});

test("a legend's edge is kept in its chart's box as the window keeps it", () => {
  // [place, legend's extent, box's extent, edge]
  const cases = [[30, 50, 200, 30], [-10, 50, 200, 0], [180, 50, 200, 150],
                 [20, 300, 200, -100], [-10, 300, 200, 0],
                 // larger than its room: back from the far side, past the near one
                 [125, 180, 166, -14], [0, 180, 166, -14], [93, 527, 620, 93]];
  for (const [at, size, room, edge] of cases) assert.equal(keptIn(at, size, room), edge, `${at} ${size} ${room}`);
});
