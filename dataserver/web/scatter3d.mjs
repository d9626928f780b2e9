// A 3-D scatter chart projected as the program projects it, turned by a drag.
import { el } from "./dom.mjs";
import { rgba } from "./looks.mjs";

// A 3-D scatter chart projected as the program projects it: the camera
// looks at the data box of the first series from the chart's stored zoom
// through the program's perspective (20 degrees, aspect 1.33 stretched to
// the pane); every series' points in its colour, the three axis lines from
// the box's least corner with their titles at their far ends. Dragging
// turns the camera as a drag turns it in the program.
export function scatter3d(room, j) {
  const canvas = el("canvas", "scatter3d");
  canvas.style.width = "100%";
  canvas.style.height = "100%";
  canvas.style.touchAction = "none";
  room.appendChild(canvas);
  const cam = j.camera || {};
  let zd = (cam.z || [0, -1, 0]).slice(), yd = (cam.y || [0, 0, 1]).slice();
  const zoom = cam.zoom > 0 ? cam.zoom : 1;
  const b = j.box;
  const size = j.pointSize > 0 ? j.pointSize : 6;
  const reciprocal = (lo, hi) => { const e = hi - lo; return e > 0 && isFinite(e) ? 1 / e : 1; };
  const cross = (a, c) => [a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]];
  // A data point to the pane's pixels, or null behind the eye.
  const project = (p, w, h) => {
    const n = [(p[0] - (b[0] + 0.5 * (b[1] - b[0]))) * 2 * reciprocal(b[0], b[1]),
               (p[1] - (b[2] + 0.5 * (b[3] - b[2]))) * reciprocal(b[2], b[3]),
               (p[2] - (b[4] + 0.5 * (b[5] - b[4]))) * reciprocal(b[4], b[5])];
    const xd = cross(yd, zd);
    const v = [0, 1, 2].map((k) => n[0] * xd[k] + n[1] * yd[k] + n[2] * zd[k]);
    v[2] += zoom - 8;
    const depth = -v[2];
    if (!(depth > 0)) return null;
    return [(4.264122 * v[0] / depth + 1) * 0.5 * w, (5.6712818 * v[1] / depth + 1) * 0.5 * h];
  };
  const turn = (dx, dy) => {
    const yaw = 0.07 * dx * Math.PI / 180, pitch = 2 * dy * 0.07 * Math.PI / 180;
    const aboutX = (v) => { const c = Math.cos(-pitch), s = Math.sin(-pitch); return [v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]]; };
    const aboutY = (v) => { const c = Math.cos(yaw), s = Math.sin(yaw); return [c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]]; };
    zd = aboutY(aboutX(zd));
    yd = aboutY(aboutX(yd));
  };
  const marker = (ctx, shape, x, y) => {
    const r = size / 2;
    ctx.beginPath();
    if (shape === 2) ctx.rect(x - r, y - r, size, size);
    else if (shape === 3) { ctx.moveTo(x, y - r); ctx.lineTo(x + r, y + r); ctx.lineTo(x - r, y + r); ctx.closePath(); }
    else ctx.arc(x, y, r, 0, 2 * Math.PI);
    ctx.fill();
  };
  const draw = () => {
    const w = Math.max(1, room.clientWidth), h = Math.max(1, room.clientHeight);
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, w, h);
    const drawn = { w: w, h: h, camera: { z: zd, y: yd, zoom: zoom }, axes: [], series: [] };
    if (b) {
      const o = [b[0], b[2], b[4]];
      const ends = [[b[1], b[2], b[4]], [b[0], b[3], b[4]], [b[0], b[2], b[5]]];
      ends.forEach((end, k) => {
        const axis = (j.axes || [])[k] || {};
        const from = project(o, w, h), to = project(end, w, h);
        if (!from || !to || axis.show === false) return;
        ctx.strokeStyle = (j.axisColors || [])[k] || "#000000";
        ctx.lineWidth = 1;
        ctx.beginPath();
        ctx.moveTo(from[0], from[1]);
        ctx.lineTo(to[0], to[1]);
        ctx.stroke();
        if (axis.title) {
          ctx.fillStyle = (axis.font && axis.font.color) || "#000000";
          ctx.font = "12px sans-serif";
          ctx.fillText(axis.title, to[0] + 4, to[1] - 4);
        }
        drawn.axes.push({ from: from, to: to, title: axis.title || "" });
      });
    }
    j.series.forEach((s) => {
      const marks = [];
      const shape = s.marker >= 1 && s.marker <= 3 ? s.marker : 0;
      ctx.fillStyle = rgba(s.color, s.alpha);
      for (let k = 0; b && k < s.x.length; k++) {
        const p = [s.x[k], s.y[k], s.z[k]];
        if (p.some((v) => v === null || !isFinite(v))) continue;
        const at = project(p, w, h);
        if (!at) continue;
        if (shape) marker(ctx, shape, at[0], at[1]);
        marks.push({ x: p[0], y: p[1], z: p[2], px: at[0], py: at[1] });
      }
      drawn.series.push({ name: s.name, color: s.color, marker: shape, points: marks });
    });
    canvas.dataset.drawn = JSON.stringify(drawn);
  };
  let last = null;
  canvas.addEventListener("pointerdown", (e) => {
    last = [e.clientX, e.clientY];
    try { canvas.setPointerCapture(e.pointerId); } catch (ignored) { /* a pointer the browser does not know */ }
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!last) return;
    turn(e.clientX - last[0], e.clientY - last[1]);
    last = [e.clientX, e.clientY];
    draw();
  });
  const end = () => { last = null; };
  canvas.addEventListener("pointerup", end);
  canvas.addEventListener("pointercancel", end);
  draw();
}
