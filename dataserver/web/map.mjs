// A map's shape and coordinate layers, with a timeline over its time steps.
import { el } from "./dom.mjs";

// A tooltip that shows text as it stands: Leaflet sets a tooltip given as a
// string as HTML, so each opening gets an element of its own holding the
// text (a region's key or a layer's name is whatever the published data
// holds).
export function textTooltip(item, text) {
  item.bindTooltip(() => el("span", "map-tip", String(text)), { sticky: true });
}

// A map: each shape layer's regions in their colours over no base map
// (there is none to serve), the map's plane as it is, north up; the first
// layer on top.
export function mapChart(box, m) {
  if (typeof L === "undefined") {
    box.appendChild(el("div", "pane-reason", "The server's installation lacks the map library"));
    return false;
  }
  const room = el("div", "map-area");
  box.appendChild(room);
  if (m.background) room.style.backgroundColor = m.background;
  const map = L.map(room, { crs: L.CRS.Simple, minZoom: -40, maxZoom: 40, zoomSnap: 0, attributionControl: false });
  let bounds = null;
  const drawn = [], items = [];
  for (let li = m.layers.length - 1; li >= 0; li--) {
    const layer = m.layers[li];
    layer.shapes.forEach((shape) => {
      const p = shape.points;
      const at = (k) => [p[2 * k + 1], p[2 * k]];
      let item;
      if (shape.type === 1) {
        const t = shape.triangles, parts = [];
        for (let k = 0; k + 2 < t.length; k += 3) parts.push([[at(t[k]), at(t[k + 1]), at(t[k + 2])]]);
        if (!parts.length) return;
        item = L.polygon(parts, { stroke: false, fill: true, fillColor: shape.color, fillOpacity: layer.alpha,
                                  fillRule: "nonzero", className: "region" });
      } else {
        const strips = [];
        let first = 0;
        shape.strips.forEach((n) => {
          const strip = [];
          for (let k = first; k < first + n; k++) strip.push(at(k));
          first += n;
          if (strip.length > 1) strips.push(strip);
        });
        if (!strips.length) return;
        item = L.polyline(strips, { color: shape.color, weight: layer.lineSize > 0 ? layer.lineSize : 1,
                                    opacity: layer.alpha, className: "region" });
      }
      item.addTo(map);
      if (shape.key) textTooltip(item, shape.key);
      items.push([item, shape, layer]);
      bounds = bounds ? bounds.extend(item.getBounds()) : L.latLngBounds(item.getBounds().getSouthWest(), item.getBounds().getNorthEast());
      drawn.push({ key: shape.key, color: shape.color });
    });
  }
  // The coordinate layers above the shapes, the first on top.
  const coords = [];
  for (let li = (m.coords || []).length - 1; li >= 0; li--) {
    const layer = m.coords[li];
    const p = layer.points;
    for (let k = 0; k + 2 < p.length; k += 3) {
      const ring = layer.ring && layer.ringSize > 0;
      const dot = L.circleMarker([p[k + 1], p[k]], {
        radius: layer.radius, stroke: !!ring, color: layer.ring || p[k + 2], weight: ring ? layer.ringSize : 0,
        opacity: layer.alpha, fill: true, fillColor: p[k + 2], fillOpacity: layer.alpha, className: "coord" });
      dot.addTo(map);
      if (layer.name) textTooltip(dot, layer.name);
      bounds = bounds ? bounds.extend(dot.getLatLng()) : L.latLngBounds(dot.getLatLng(), dot.getLatLng());
      coords.push({ layer: li, color: p[k + 2] });
    }
  }
  room.dataset.points = JSON.stringify(coords);
  const reach = 8 + Math.max(0, ...(m.coords || []).map((c) => c.radius));
  if (bounds) map.fitBounds(bounds, { padding: [reach, reach], animate: false });
  // Each region's key on its path, for whoever reads the page.
  items.forEach(([item, shape]) => {
    const node = item.getElement();
    if (node) {
      node.setAttribute("data-key", shape.key);
      node.setAttribute("data-value", shape.value === null ? "" : String(shape.value));
    }
  });
  room.dataset.regions = JSON.stringify(drawn);
  mapSteps(box, m, items);
  return true;
}

// A map whose layers have several time steps: a timeline over them, on
// the last step at first as the program shows a map until its timeline is
// moved. Each layer shows the row the program's renderer takes at that
// point of the timeline (its rows spread over the whole of it).
export function mapSteps(box, m, items) {
  const count = Math.max(1, ...m.layers.map((l) => l.steps || 1));
  if (count < 2) return;
  const labels = m.steps || [];
  const bar = el("div", "map-timeline");
  const input = Object.assign(el("input", "map-steps"), { type: "range", min: "0", max: String(count - 1), step: "1",
                                                         value: String(count - 1) });
  const shown = el("span", "map-step");
  bar.append(input, shown);
  box.appendChild(bar);
  const show = () => {
    const s = parseInt(input.value, 10) || 0;
    const t = count > 1 ? s / (count - 1) : 1;
    shown.textContent = labels[s] !== undefined ? labels[s] : String(s + 1);
    box.dataset.step = String(s);
    items.forEach(([item, shape]) => {
      if (!shape.steps) return;
      const rows = shape.steps.length;
      const r = Math.min(rows - 1, Math.max(0, Math.floor(rows * t)));
      const [value, colour] = shape.steps[r];
      if (shape.type === 1) item.setStyle({ fillColor: colour });
      else item.setStyle({ color: colour });
      const node = item.getElement();
      if (node) node.setAttribute("data-value", value === null ? "" : String(value));
    });
  };
  input.addEventListener("input", show);
  show();
}
