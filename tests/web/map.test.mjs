// The map's texts over a stand-in for Leaflet and the document: node --test.
/* global globalThis */
import { test } from "node:test";
import assert from "node:assert/strict";

import { mapChart } from "../../dataserver/web/map.mjs";

// Elements that keep what is set on them; innerHTML is refused, so that
// any text handed over as markup fails the test.
function element(tag) {
  const e = { tagName: tag.toUpperCase(), className: "", textContent: "", style: {}, dataset: {}, children: [],
              attributes: {} };
  e.appendChild = (c) => { e.children.push(c); return c; };
  e.append = (...cs) => { cs.forEach((c) => e.children.push(c)); };
  e.setAttribute = (k, v) => { e.attributes[k] = v; };
  e.addEventListener = () => {};
  Object.defineProperty(e, "innerHTML", { set() { throw new Error("markup set on " + tag); }, get() { return ""; } });
  return e;
}

// A stand-in for Leaflet: each layer records the tooltip it is given.
function leaflet(tips) {
  const bounds = () => ({ extend() { return this; }, getSouthWest: () => [0, 0], getNorthEast: () => [1, 1] });
  const layer = (extra) => ({
    addTo() { return this; },
    bindTooltip(content, options) { tips.push({ content, options }); return this; },
    getBounds: bounds, getLatLng: () => [0, 0], getElement: () => null, setStyle() {}, ...extra });
  return {
    CRS: { Simple: {} },
    map: () => ({ fitBounds() {} }),
    polygon: () => layer(), polyline: () => layer(), circleMarker: () => layer(),
    latLngBounds: bounds,
  };
}

const HOSTILE = ['<a href="https://example.org/signin" id="planted">sign in again</a>', "<img src=x onerror=alert(1)>",
                 "Fish & Chips <b>"];

test("a region's key and a coordinate layer's name are shown as text, never as markup", () => {
  const tips = [];
  globalThis.L = leaflet(tips);
  globalThis.document = { createElement: element };
  try {
    const m = {
      layers: [{ alpha: 1, lineSize: 1, shapes: HOSTILE.map((key, i) => ({
        type: i === 1 ? 2 : 1, key, color: "#112233", value: i,
        points: [0, 0, 1, 0, 1, 1], triangles: [0, 1, 2], strips: [3] })) }],
      coords: HOSTILE.map((text) => ({ name: text, radius: 3, alpha: 1, points: [0.5, 0.5, "#ff0000"] })),
    };
    assert.equal(mapChart(element("div"), m), true);
    assert.equal(tips.length, 2 * HOSTILE.length, "every region and every dot has its tooltip");
    const shown = tips.map(({ content, options }) => {
      assert.equal(typeof content, "function", "a string tooltip is set as HTML");
      assert.equal(options.sticky, true);
      const a = content(), b = content();
      assert.notEqual(a, b, "each opening gets an element of its own");
      assert.equal(a.children.length, 0);
      return a.textContent;
    });
    assert.deepEqual(shown.sort(), [...HOSTILE, ...HOSTILE].sort());
  } finally {
    delete globalThis.L;
    delete globalThis.document;
  }
});
