// The level label reads at a contrast of at least 4.5:1 (WCAG's for text) on any wall: its
// text over its badge, the badge blended (as the renderer blends, in sRGB values) over the
// brightest backdrop there is, white, and the darkest, black.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const root = path.resolve(__dirname, '..', '..');

const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
const over = ([r, g, b, a], back) => [r, g, b].map((c, i) => a * c + (1 - a) * back[i]);

test('the contrast ratio as WCAG defines it', () => {
  const cases = [
    [[1, 1, 1], [0, 0, 0], 21],
    [[1, 1, 1], [1, 1, 1], 1],
    // #767676 on white is the lightest grey that passes, #777777 just fails.
    [[0x76 / 255, 0x76 / 255, 0x76 / 255], [1, 1, 1], 4.54],
    [[0x77 / 255, 0x77 / 255, 0x77 / 255], [1, 1, 1], 4.48],
  ];
  for (const [a, b, expected] of cases) assert.ok(Math.abs(contrast(a, b) - expected) < 0.01, `${a} on ${b}`);
});

test('the level label over its badge reads at 4.5:1 or more on any wall', () => {
  const scene = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'scenes', 'GripPlay.json'), 'utf8'));
  let badge = null, label = null;
  (function walk(o) {
    if (!o || typeof o !== 'object') return;
    if (o.name === 'LevelBadge') {
      badge = o.components.find((c) => c.type === 'Image').color;
      label = o.children.find((c) => c.name === 'LevelLabel').components.find((c) => c.type === 'Text').color;
    }
    for (const v of Object.values(o)) walk(v);
  })(scene);
  assert.ok(badge && label, 'the badge and its label');
  for (const wall of [[1, 1, 1], [0, 0, 0]]) {
    const ratio = contrast(label.slice(0, 3), over(badge, wall));
    assert.ok(ratio >= 4.5, `on ${wall}: ${ratio.toFixed(2)}:1`);
  }
  // The badge before this change (alpha 0.45) failed on white: 3.1:1.
  assert.ok(contrast(label.slice(0, 3), over([...badge.slice(0, 3), 0.45], [1, 1, 1])) < 4.5);
});
