// What the chart plugins work out alone: the window's tick spans and the
// faces of a pie label's lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pieLineFaces, tickAcross } from "../../dataserver/web/chart-plugins.mjs";

test("a tick spans its length across the axis edge, moved by its shift of half of it", () => {
  // Centred on the edge, all out beyond it, all in before it.
  const cases = [[0, 100, 90, 110], [1, 100, 100, 120], [-1, 100, 80, 100], [0.5, 100, 95, 115], [undefined, 100, 90, 110]];
  for (const [shift, edge, start, end] of cases)
    assert.deepEqual(tickAcross(edge, 20, shift), { start: start, end: end }, String(shift));
});

test("a pie label's primary line is in the label's face, its other lines in the secondary font", () => {
  const bold = 'bold 14px "Open Sans", "DejaVu Sans", sans-serif';
  const plain = '14px "Open Sans", "DejaVu Sans", sans-serif';
  const m = { primaryLines: [0, 1, -1], secondaryFont: { bold: false, italic: false } };
  assert.deepEqual(pieLineFaces(m, 0, 2, bold, 14), [bold, plain], "name over share");
  assert.deepEqual(pieLineFaces(m, 1, 2, bold, 14), [plain, bold], "share over name");
  assert.deepEqual(pieLineFaces(m, 2, 1, bold, 14), [plain], "no primary text");
  assert.deepEqual(pieLineFaces({ primaryLines: [0], secondaryFont: { italic: true } }, 0, 2, bold, 14),
                   [bold, 'italic 14px "Open Sans", "DejaVu Sans", sans-serif']);
  assert.deepEqual(pieLineFaces({}, 0, 2, bold, 14), [bold, bold], "a model without a secondary font");
});
