// The panes in the boxes the server placed them in (data/looks/PaneLayout
// on the server): a pane's style in its box, and which panes a new
// placement moves.

// A pane's place, size, colours, border and outline as style properties:
// its box [x, y, w, h] in pixels of the dashboard.
export function paneStyle(model, pane, box) {
  const style = { left: box[0] + "px", top: box[1] + "px", width: box[2] + "px", height: box[3] + "px" };
  if (pane.color) style.backgroundColor = pane.color;
  if (pane.fontColor) style.color = pane.fontColor;
  if (model.hasBorder) style.border = model.borderSize + "px solid " + model.borderColor;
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
