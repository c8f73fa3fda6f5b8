// The layout rule every screen is held to, read from one trace line: what the player can see and
// reach (nothing a later canvas covers) stays inside the safe area, no two buttons overlap, no
// two texts overlap, and a text overlaps no button but the one it labels, inside which it fits.
// Rectangles are [left, bottom, right, top] in game pixels; edges that touch do not overlap.
'use strict';

const slack = 0.5;  // pixels: the layout's float sums, not a visible overlap

const overlap = (a, b) =>
  Math.min(a[2], b[2]) - Math.max(a[0], b[0]) > slack && Math.min(a[3], b[3]) - Math.max(a[1], b[1]) > slack;
const inside = (inner, outer) =>
  inner[0] >= outer[0] - slack && inner[1] >= outer[1] - slack &&
  inner[2] <= outer[2] + slack && inner[3] <= outer[3] + slack;
const centre = (r) => [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2];
const holds = (r, [x, y]) => x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
const show = (r) => '[' + r.map((v) => v.toFixed(0)).join(',') + ']';

// The faults of a trace line on a screen whose safe area is `safe`, one line each.
function layoutFaults(trace, safe) {
  const faults = [];
  const buttons = (trace.buttons || []).filter((b) => !b.covered);
  const texts = (trace.texts || []).filter((t) => !t.covered);
  const named = (what, item) => `${what} "${item.label ?? item.text}" ${show(item.rect)}`;
  for (const b of buttons)
    if (!inside(b.rect, safe)) faults.push(`${named('button', b)} leaves the safe area ${show(safe)}`);
  for (const t of texts)
    if (!inside(t.rect, safe)) faults.push(`${named('text', t)} leaves the safe area ${show(safe)}`);
  buttons.forEach((a, i) => buttons.slice(i + 1).forEach((b) => {
    if (overlap(a.rect, b.rect)) faults.push(`${named('button', a)} overlaps ${named('button', b)}`);
  }));
  texts.forEach((a, i) => texts.slice(i + 1).forEach((b) => {
    if (overlap(a.rect, b.rect)) faults.push(`${named('text', a)} overlaps ${named('text', b)}`);
  }));
  for (const t of texts) {
    // A text is the label of the button its centre is on.
    const own = buttons.find((b) => holds(b.rect, centre(t.rect)));
    if (own && !inside(t.rect, own.rect)) faults.push(`${named('text', t)} runs out of ${named('button', own)}`);
    for (const b of buttons)
      if (b !== own && overlap(t.rect, b.rect)) faults.push(`${named('text', t)} overlaps ${named('button', b)}`);
  }
  return faults;
}

module.exports = { layoutFaults };
