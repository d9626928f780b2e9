// The panes in the boxes the server placed them in (data/looks/PaneLayout
// on the server): a pane's style in its box, where its content stands in
// it, and which panes a new placement moves.

// A pane's place, size, colours, border and outline as style properties:
// its box [x, y, w, h] in pixels of the dashboard; its contents laid out in
// the dashboard's own units, its box divided by the dashboard's scale, and
// drawn at that scale into the box, as the window draws a zoomed dashboard.
export function paneStyle(model, pane, box) {
  const s = fitScale(model);
  const style = { left: box[0] + "px", top: box[1] + "px", width: box[2] / s + "px", height: box[3] / s + "px" };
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
