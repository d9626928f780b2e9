// The panes in the boxes the server placed them in (data/looks/PaneLayout
// on the server): a pane's style in its box, where its content stands in
// it, and which panes a new placement moves.

// A pane's place, size, colours, border and outline as style properties:
// its box [x, y, w, h] in pixels of the dashboard; its contents laid out in
// the dashboard's own units, its box divided by the dashboard's scale, and
// drawn at that scale into the box, as the window draws a zoomed dashboard.
export function paneStyle(model, pane, box) {
  const s = fitScale(model);
  const [w, h] = paneSize(model, box);
  const style = { left: box[0] + "px", top: box[1] + "px", width: w + "px", height: h + "px" };
  if (s !== 1) {
    style.transform = "scale(" + s + ")";
    style.transformOrigin = "0 0";
  }
  if (pane.color) style.backgroundColor = pane.color;
  if (pane.fontColor) style.color = pane.fontColor;
  // A chart takes its whole box, as in the window, which draws the
  // dashboard's borders over its panes: a chart pane's border is drawn
  // over its edge and takes no room from it.
  if (model.hasBorder && pane.show === "chart") style.boxShadow = "inset 0 0 0 " + model.borderSize + "px " + model.borderColor;
  else if (model.hasBorder) style.border = model.borderSize + "px solid " + model.borderColor;
  if (pane.outlineColor && pane.outlineThickness > 0) style.outline = pane.outlineThickness + "px solid " + pane.outlineColor;
  return style;
}

// The indexes of the panes whose boxes differ between two placements.
export function movedPanes(before, after) {
  const moved = [];
  after.forEach((b, i) => {
    const old = before[i] || [];
    if (b.some((v, k) => v !== old[k])) moved.push(i);
  });
  return moved;
}

// Where a chart stands in its box: the part [x, y, w, h] the server says
// the pane's padding leaves it, in pixels of the box; the whole box
// without one.
export function roomStyle(content) {
  if (!Array.isArray(content) || content.length !== 4 || !content.every((v) => typeof v === "number" && v >= 0))
    return { left: "0px", top: "0px", width: "100%", height: "100%" };
  return { left: content[0] + "px", top: content[1] + "px", width: content[2] + "px", height: content[3] + "px" };
}

// The scale the server draws a fitted dashboard at; 1 without one.
export function fitScale(model) {
  return typeof model.scale === "number" && model.scale > 0 && isFinite(model.scale) ? model.scale : 1;
}

// A pane's size [w, h] in the dashboard's own units, its box divided by the
// dashboard's scale: its exact share of the dashboard as the window lays it
// out, 533.33 of a dashboard 1600 wide split in three.
export function paneSize(model, box) {
  const s = fitScale(model);
  return [box[2] / s, box[3] / s];
}

// The room a part of a pane (a chart's box) is laid out in, [w, h] in the
// dashboard's own units: the pane's size as the page stated it (stated, by
// paneSize, where the browser's layout and its style keep fewer digits, and
// its whole pixels say 533), less what the page's own parts take of it
// beside the part (a note under a chart, a diagram's title), which the
// browser's layout of the pane (pane) and of the part (part) tell. A side
// the page stated no size for, or one the pane is no longer laid out at
// (given another size since), is the part's as laid.
export function exactRoom(stated, pane, part) {
  const side = (s, p, q) => {
    if (!(q > 0)) return 0;
    if (!(s > 0) || !(p > 0) || !(Math.abs(s - p) < 0.05)) return q;
    return Math.max(0, s - Math.max(0, p - q));
  };
  const at = (a, k) => (Array.isArray(a) ? a[k] : NaN);
  return [side(at(stated, 0), at(pane, 0), at(part, 0)), side(at(stated, 1), at(pane, 1), at(part, 1))];
}
