// The browser build played in headless chromium by touch: the title, level 1 won by its clear
// replay, saves that outlive a reload and match the desktop's bytes, back and Escape to the
// title, and one fling in jump mode with its catch felt through the vibration call.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, loadReplay, root } = require('./browser.js');

// The desktop game, for the save files the browser's must equal.
const nativeGame = process.env.HANDHOLD_NATIVE || path.join(root, 'build', 'handhold');

let server, browser, url;
before(async () => {
  server = await serve();
  browser = await launch();
  url = `http://127.0.0.1:${server.address().port}/`;
});
after(async () => {
  if (browser) await close(browser);
  if (server) server.close();
});

// The desktop's key files after level 1's clear replay, by file name.
function desktopSaves() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-saves-'));
  try {
    const line = execFileSync(nativeGame, [
      '--headless', '--scene', 'GripPlay', '--data-dir', dir,
      '--replay', path.join(root, 'assets', 'replays', 'lv001-clear.json'),
    ], { encoding: 'utf8' }).trim().split('\n').pop();
    assert.equal(JSON.parse(line).outcome, 'cleared', 'the desktop run must win level 1: ' + line);
    const saves = path.join(dir, 'serialize_data');
    return Object.fromEntries(fs.readdirSync(saves).map((f) => [f, fs.readFileSync(path.join(saves, f))]));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The browser's key files as IndexedDB itself holds them (the page's storage names the database after the
// mount point), by file name.
async function storedSaves(game) {
  const files = await game.page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const out = {};
      const cursor = store.openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return resolve(out);
        const m = /^\/data\/serialize_data\/([^/]+)$/.exec(c.key);
        if (m && c.value.contents) out[m[1]] = Array.from(c.value.contents);
        c.continue();
      };
    };
  }));
  return Object.fromEntries(Object.entries(files).map(([f, b]) => [f, Buffer.from(b)]));
}

test('level 1 is won by touch, saved to IndexedDB as on the desktop, and kept across a reload', async () => {
  let game = await Game.open(browser, url);
  let trace = await game.trace();
  assert.equal(trace.scene, 'Title');
  assert.ok(trace.buttons.some((b) => b.label === 'Climb'), JSON.stringify(trace.buttons));

  await game.tapButton('Climb');
  let report = await game.waitForLevel();
  assert.equal(report.template, 'LevelData/Lv001');
  assert.equal(report.PlayLevel, 1);
  await game.playTouches(loadReplay('lv001-clear.json'), await game.time());
  report = await game.waitFor('the win', (r) => r.outcome !== 'playing');
  assert.equal(report.outcome, 'cleared');
  assert.equal(report.CurrentLevel, 2);
  assert.equal(report.PlayLevel, 3);
  assert.equal(report.errors, 0, game.console.join('\n'));
  // The best is kept once the clear has been played again, a moment after the win.
  await game.waitFor('the best kept', (r) => r.race && r.race.best !== null);

  await game.page.waitForFunction(() => handhold.savesStored > 0 && !handhold.savesPending);
  const stored = await storedSaves(game);
  const desktop = desktopSaves();
  assert.deepEqual(Object.keys(stored).sort(), Object.keys(desktop).sort());
  // The best clear holds the player's own touches, which a page's touches and a replay file's
  // differ in: both keep one, of the same kind.
  const best = crypto.createHash('sha256').update('BestClimb1').digest('hex');
  assert.ok(best in desktop, 'the desktop kept no best of level 1');
  for (const [name, bytes] of Object.entries(desktop)) {
    if (name === best) continue;
    assert.ok(stored[name].equals(bytes), `${name}: browser ${stored[name].toString('hex')}, desktop ${bytes.toString('hex')}`);
  }

  await game.page.reload();
  await game.waitForFirstFrame();
  assert.equal((await game.trace()).scene, 'Title');
  await game.tapButton('Climb');
  report = await game.waitForLevel();
  assert.equal(report.template, 'LevelData/Lv003');
  assert.equal(report.PlayLevel, 3);
  assert.equal(report.CurrentLevel, 2);
  await game.page.close();
});

test('the canvas fills the viewport at the pixel ratio and follows a resize; touch drives the pointer', async () => {
  const game = await Game.open(browser, url, { width: 200, height: 400, ratio: 2 });
  assert.deepEqual(await game.canvasSize(), { width: 400, height: 800, ratio: 2 });
  await game.page.setViewport({ width: 240, height: 420, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await game.page.waitForFunction(() => document.getElementById('canvas').width === 480);
  assert.deepEqual(await game.canvasSize(), { width: 480, height: 840, ratio: 2 });
  // The game lays its buttons out on the new screen: the Climb button sits on the centre line.
  const trace = await game.waitFor('buttons on the new screen', async () => {
    const t = await game.trace();
    const climb = (t.buttons || []).find((b) => b.label === 'Climb');
    return climb && Math.abs(climb.screen[0] - 240) < 1;
  });
  assert.ok(trace);
  // Nothing under a finger scrolls, zooms or selects.
  const style = await game.page.evaluate(() => {
    const s = getComputedStyle(document.body);
    return [s.touchAction, s.userSelect || s.webkitUserSelect, s.overflow];
  });
  assert.deepEqual(style, ['none', 'none', 'hidden']);
  await game.tapButton('Climb');
  await game.waitForLevel();
  await game.page.close();
});

test('at a ratio that does not multiply out (412x915 at 2.6) the canvas has every device pixel', async () => {
  const game = await Game.open(browser, url, { width: 412, height: 915, ratio: 2.6 });
  // 412 * 2.6 = 1071.2 and 915 * 2.6 = 2379: what the browser lays out, not one pixel fewer.
  await game.page.waitForFunction(() => document.getElementById('canvas').height === 2379);
  const size = await game.canvasSize();
  assert.deepEqual([size.width, size.height], [1071, 2379]);
  assert.ok(Math.abs(size.ratio - 2.6) < 1e-6, String(size.ratio));  // the emulation keeps it as a float
  // The game draws at that size: its Climb button sits on the canvas's centre line.
  await game.waitFor('buttons laid out', async () => {
    const climb = ((await game.trace()).buttons || []).find((b) => b.label === 'Climb');
    return climb && Math.abs(climb.screen[0] - 1071 / 2) < 1;
  });
  await game.page.close();
});

test('a run with a frame count ends with the closing line on the console, as a headless run', async () => {
  const game = await Game.open(browser, url + '?scene=GripPlay&frames=20');
  await game.page.waitForFunction(() => handhold.ended);
  const closing = game.console.filter((l) => l.startsWith('{"scene"'));
  assert.equal(closing.length, 1, game.console.join('\n'));
  const line = JSON.parse(closing[0]);
  assert.equal(line.scene, 'GripPlay');
  assert.equal(line.frames, 20);
  assert.equal(line.outcome, 'playing');
  await game.page.close();
});

test('the back gesture and Escape pause a play scene, then leave it for the title, and the page stays', async () => {
  const game = await Game.open(browser, url + '?scene=GripPlay');
  await game.waitForLevel();
  // Twice, so the page's own history entry is back after the first.
  for (let i = 0; i < 2; ++i) {
    await game.waitGameSeconds(1);  // the scene's fade-in is over
    await game.page.goBack();
    await game.waitFor('the pause', async () => (await game.trace()).paused === true);
    assert.equal(game.page.url(), url + '?scene=GripPlay');
    await game.page.goBack();
    await game.waitForScene('Title');
    assert.equal(game.page.url(), url + '?scene=GripPlay');
    await game.waitGameSeconds(1);  // the title's fade-in takes taps until it is over
    await game.tapButton('Climb');
    await game.waitForLevel();
  }
  await game.waitGameSeconds(1);
  await game.page.keyboard.press('Escape');
  await game.waitFor('the pause', async () => (await game.trace()).paused === true);
  await game.page.keyboard.press('Escape');
  await game.waitForScene('Title');
  assert.equal(game.page.url(), url + '?scene=GripPlay');
  await game.page.close();
});

test('once loaded, the page installs to the home screen and plays with the server gone', async () => {
  const own = await serve();
  const ownUrl = `http://127.0.0.1:${own.address().port}/`;
  const game = await Game.open(browser, ownUrl);
  const manifest = await game.page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = await (await fetch(link.href)).json();
    const icons = await Promise.all(m.icons.map(async (i) => (await fetch(i.src)).ok));
    const maskable = m.icons.filter((i) => (i.purpose || '').split(' ').includes('maskable')).map((i) => i.sizes);
    return { display: m.display, orientation: m.orientation, icons, maskable };
  });
  assert.deepEqual(manifest, { display: 'fullscreen', orientation: 'portrait', icons: [true, true, true, true],
                               maskable: ['512x512'] });
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  own.closeAllConnections();
  await new Promise((resolve) => own.close(resolve));
  await game.page.reload();
  await game.waitForFirstFrame();
  assert.equal((await game.trace()).scene, 'Title');
  await game.page.close();
});

test('jump mode: one fling by touch throws the climber, and the catch vibrates', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    navigator.vibrate = (ms) => { window.vibrations.push(ms); return true; };
  });
  const game = await Game.open(browser, url, { page });
  await game.tapButton('Jump');
  let report = await game.waitForScene('JumpPlay');
  report = await game.waitFor('the climber hanging', (r) => r.climber === 'hanging');
  const start = { center: report.center, t: await game.time() };
  let flew = false;
  const seen = game.waitFor('a flight', (r) => (flew = flew || r.climber === 'flying') && r.climber === 'hanging');
  await game.playTouches(loadReplay('jump-catch.json'), start.t);
  report = await seen;
  assert.ok(report.center[1] > start.center[1] + 0.5,
            `caught higher up: ${JSON.stringify(start.center)} -> ${JSON.stringify(report.center)}`);
  assert.deepEqual(await game.page.evaluate(() => window.vibrations), [40]);
  await game.page.close();
});
