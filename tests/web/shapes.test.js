// Every screen on every screen shape: each screen is brought up once and the page is then given
// each shape in turn (portrait phones, a tablet, notch insets, landscape phones last, since a
// turned phone pauses a climb), and every trace line is held to the layout rule (layout_rule.js):
// inside the safe area, no overlap. Turned to landscape, every screen is covered by the note
// asking to turn the phone upright, and the note is held to the rule too. HANDHOLD_SHOTS=DIR
// keeps a screenshot of each screen and shape there, for a person to look at.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, root, sleep } = require('./browser.js');
const { layoutFaults } = require('./layout_rule.js');
const { readPng } = require('./png.js');

const nativeGame = process.env.HANDHOLD_NATIVE || path.join(root, 'build', 'handhold');
const shots = process.env.HANDHOLD_SHOTS;

// CSS pixels at a ratio of 1: game pixels are the page's.
const shapes = [
  { name: '360x640', width: 360, height: 640 },
  { name: '390x844', width: 390, height: 844 },
  { name: '430x932', width: 430, height: 932 },
  { name: '390x844 notch', width: 390, height: 844, insets: { top: 47, bottom: 34 } },
  { name: '430x932 notch', width: 430, height: 932, insets: { top: 59, bottom: 34 } },
  { name: '768x1024', width: 768, height: 1024 },
  { name: '768x1024 insets', width: 768, height: 1024, insets: { top: 24, bottom: 20 } },
  { name: '844x390', width: 844, height: 390 },
  { name: '640x360', width: 640, height: 360 },
  { name: '844x390 notch', width: 844, height: 390, insets: { left: 47, right: 47, bottom: 21 } },
];
const landscape = (shape) => shape.width > shape.height;
const turnNote = 'Turn the phone upright';

let server, browser, url, link;
before(async () => {
  server = await serve();
  browser = await launch();
  url = `http://127.0.0.1:${server.address().port}/`;
  link = sharedLink();
});
after(async () => {
  if (browser) await close(browser);
  if (server) server.close();
});

// Level 1's clear, shared by the desktop game: the link card's Watch and Race it.
function sharedLink() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-shapes-'));
  try {
    execFileSync(nativeGame, [
      '--headless', '--scene', 'GripPlay', '--level', '1', '--data-dir', dir, '--share', path.join(dir, 'link'),
      '--replay', path.join(root, 'assets', 'replays', 'lv001-clear.json'),
    ]);
    return fs.readFileSync(path.join(dir, 'link'), 'utf8').trim();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Level 1 played to its end panel by a stored replay, by the game itself at 1/60 s a frame
// however slowly the page draws, on the replay's own screen (a busy machine cannot make a
// touch late); the page then takes each shape.
async function played(replay) {
  const page = await browser.newPage();
  const text = fs.readFileSync(path.join(root, 'assets', 'replays', replay), 'utf8');
  await page.evaluateOnNewDocument((t) => { window.handholdFiles = { '/tmp/replay.json': t }; }, text);
  const [width, height] = JSON.parse(text).screen || [540, 1080];
  return Game.open(browser, `${url}?scene=GripPlay&level=1&fixed-delta&replay=/tmp/replay.json`, { page, width, height });
}

const label = (trace, words) => (trace.buttons || []).some((b) => b.label === words && !b.covered);
const text = (trace, words) => (trace.texts || []).some((t) => t.text === words && !t.covered);

test('the layout rule: a table of small screens', () => {
  const safe = [0, 0, 100, 200];
  const button = (label, rect, more) => ({ label, rect, ...more });
  const words = (text, rect, more) => ({ text, rect, ...more });
  const cases = [
    ['a label inside its button', { buttons: [button('A', [10, 10, 90, 40])], texts: [words('A', [20, 15, 80, 35])] }, 0],
    ['buttons that share an edge', { buttons: [button('A', [10, 10, 90, 40]), button('B', [10, 40, 90, 70])] }, 0],
    ['buttons a pixel over each other', { buttons: [button('A', [10, 10, 90, 41]), button('B', [10, 40, 90, 70])] }, 1],
    ['a text over another button', { buttons: [button('A', [10, 10, 90, 40])], texts: [words('x', [20, 35, 80, 60])] }, 1],
    ['a label running out of its button', { buttons: [button('A', [10, 10, 90, 40])], texts: [words('A', [5, 15, 80, 35])] }, 1],
    ['two texts over each other', { texts: [words('x', [0, 0, 50, 20]), words('y', [40, 10, 90, 30])] }, 1],
    ['a text half a pixel out of the safe area', { texts: [words('x', [0, 0, 100.4, 20])] }, 0],
    ['a text a pixel out of the safe area', { texts: [words('x', [0, 0, 101, 20])] }, 1],
    ['a button over the top edge', { buttons: [button('A', [10, 180, 90, 210])] }, 1],
    ['what a panel covers is not in view', { buttons: [button('A', [10, 10, 90, 40]), button('B', [10, 10, 90, 40], { covered: true })] }, 0],
  ];
  for (const [name, trace, faults] of cases) assert.equal(layoutFaults(trace, safe).length, faults, name);
});

// Each screen: how to bring it up, and what shows once it is up.
const screens = [
  { name: 'the title', open: () => Game.open(browser, url), ready: (t) => label(t, 'Levels') },
  {
    name: 'the title with its notice that saves cannot be kept',
    open: async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        IDBFactory.prototype.open = function () { throw new DOMException('The operation is insecure.', 'SecurityError'); };
      });
      return Game.open(browser, url, { page });
    },
    ready: (t) => label(t, 'Levels') && text(t, 'Progress cannot be saved in this browser'),
  },
  {
    name: 'the level choice',
    open: async () => {
      const game = await Game.open(browser, url);
      await game.tapButton('Levels');
      return game;
    },
    ready: (t) => label(t, 'Back') && text(t, 'Choose a level'),
  },
  {
    name: 'a shared climb\'s card',
    open: () => Game.open(browser, url + link.slice(link.indexOf('#'))),
    ready: (t) => label(t, 'Watch') && label(t, 'Race it'),
  },
  {
    name: 'a refused link\'s card',
    open: () => Game.open(browser, url + '#climb=AAAAAAAA'),
    ready: (t) => label(t, 'OK') && text(t, 'This climb link is damaged'),
  },
  {
    name: 'level 1 with its tutorial',
    open: () => Game.open(browser, url + '?scene=GripPlay&level=1'),
    ready: (t) => label(t, 'Pause') && (t.texts || []).some((x) => x.text.startsWith('Raise your feet')),
    labelContrast: true,
  },
  {
    name: 'the pause card',
    open: async () => {
      const game = await Game.open(browser, url + '?scene=GripPlay&level=1');
      await game.waitForLevel();
      await game.tapButton('Pause');
      return game;
    },
    ready: (t) => label(t, 'Resume') && text(t, 'Paused'),
  },
  {
    name: 'the success panel',
    open: () => played('lv001-clear.json'),
    ready: (t) => label(t, 'Next') && label(t, 'Share'),
    timeoutMs: 120000,
  },
  {
    name: 'the failure panel',
    open: () => played('stretch-fall.json'),
    ready: (t) => label(t, 'Retry'),
    timeoutMs: 120000,
  },
  {
    name: 'the day\'s calendar',
    open: async () => {
      const game = await Game.open(browser, url + '?scene=DailyPlay&today=2027-01-05');
      await game.waitFor('the day set up', (r) => r.dayReady === true, 120000);
      await game.tapButton('Days');
      return game;
    },
    ready: (t) => label(t, 'Close') && text(t, 'Last 30 days'),
  },
  { name: 'the jump climb', open: () => Game.open(browser, url + '?scene=JumpPlay'), ready: (t) => label(t, 'Pause') },
];

const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);

// The contrast of a drawn text as the screen shows it: its brightest pixel (a stroke's core)
// against the colour most of its box has (the backing between the strokes).
async function drawnContrast(game, rect) {
  const { height } = await game.canvasSize();
  const clip = { x: Math.floor(rect[0]), y: Math.floor(height - rect[3]), width: Math.ceil(rect[2] - rect[0]), height: Math.ceil(rect[3] - rect[1]) };
  const shot = readPng(await game.page.screenshot({ clip }));
  const counts = new Map();
  let brightest = 0;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const px = shot.at(x, y);
      brightest = Math.max(brightest, luminance(px));
      const key = px.map((v) => Math.round(v * 255)).join();
      counts.set(key, (counts.get(key) || 0) + 1);
    }
  const [mode] = [...counts].sort((a, b) => b[1] - a[1])[0];
  return (brightest + 0.05) / (luminance(mode.split(',').map((v) => v / 255)) + 0.05);
}

// The trace once the screen is up and has come to rest on this shape (any, for none): two lines a few frames
// apart that lay out the same (a panel sliding in, a fade, a safe area read anew all move it).
async function settled(game, shape, ready, timeoutMs) {
  const end = Date.now() + timeoutMs;
  const layout = (t) => JSON.stringify([t.buttons, t.texts]);
  let last = null;
  while (Date.now() < end) {
    const size = await game.canvasSize();
    const t = withPageNotices(await game.trace(), await pageNotices(game, size.height));
    const sized = !shape || (size.width === shape.width && size.height === shape.height);
    if (sized && ready(t)) {
      if (last && layout(last) === layout(t) && t.frame >= last.frame + 3) return t;
      if (!last || layout(last) !== layout(t)) last = t;
    } else {
      last = null;
    }
    await sleep(50);
  }
  throw new Error(`${shape ? shape.name : 'as opened'}: no resting screen; last trace ${JSON.stringify(await game.trace())}`);
}

// The page's own lines over the canvas ("Update ready", a saves notice), as the trace's texts,
// in game pixels.
function pageNotices(game, height) {
  return game.page.evaluate((h) => ['notice', 'update'].map((id) => document.getElementById(id))
    .filter((e) => e && !e.hidden && e.textContent)
    .map((e) => {
      const r = e.getBoundingClientRect();
      return { text: e.textContent, rect: [r.left, h - r.bottom, r.right, h - r.top] };
    }), height);
}
const withPageNotices = (trace, notices) => ({ ...trace, texts: [...(trace.texts || []), ...notices] });

async function setShape(game, cdp, shape) {
  await game.page.setViewport({ width: shape.width, height: shape.height, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const insets = { top: 0, right: 0, bottom: 0, left: 0, ...shape.insets };
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  return [insets.left, insets.bottom, shape.width - insets.right, shape.height - insets.top];
}

for (const screen of screens) {
  test(`${screen.name} fits every screen shape`, async () => {
    const game = await screen.open();
    const cdp = await game.page.createCDPSession();
    const faults = [];
    try {
      // Up first where it was opened: a replay plays on its own screen.
      await settled(game, null, screen.ready, screen.timeoutMs || 60000);
      for (const shape of shapes) {
        const safe = await setShape(game, cdp, shape);
        const ready = landscape(shape) ? (t) => text(t, turnNote) : screen.ready;
        const trace = await settled(game, shape, ready, screen.timeoutMs || 60000);
        if (shots) {
          fs.mkdirSync(shots, { recursive: true });
          const file = `${screen.name}-${shape.name}`.replace(/[^a-z0-9x-]+/gi, '_');
          await game.page.screenshot({ path: path.join(shots, file + '.png') });
        }
        for (const fault of layoutFaults(trace, safe)) faults.push(`${shape.name}: ${fault}`);
        const levelLabel = trace.texts.find((t) => t.text === 'Level 1' && !t.covered);
        if (screen.labelContrast && !landscape(shape)) {
          assert.ok(levelLabel, `${shape.name}: the level label in view`);
          const ratio = await drawnContrast(game, levelLabel.rect);
          console.log(`${shape.name}: the level label reads at ${ratio.toFixed(2)}:1`);
          if (ratio < 4.5) faults.push(`${shape.name}: the level label reads at ${ratio.toFixed(2)}:1`);
        }
        if (landscape(shape)) {
          // Nothing but the note is in view, and it asks in words.
          const shown = [...trace.buttons, ...trace.texts].filter((x) => !x.covered);
          assert.ok(shown.every((x) => x.text && x.text !== '' && !x.label), `${shape.name}: ${JSON.stringify(shown)}`);
          assert.deepEqual(await pageNotices(game, shape.height), [], `${shape.name}: no page line over the note`);
        } else {
          assert.ok(!text(trace, turnNote), `${shape.name}: no note upright`);
        }
      }
    } finally {
      await cdp.detach();
      await game.page.close();
    }
    assert.deepEqual(faults, []);
  });
}
