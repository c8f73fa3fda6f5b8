// The browser build as a phone on mobile data meets it: the bytes before the first frame, a
// throttled load from the compressed server with an honest loading bar, the sound started by
// the end of the first tap, and saves that survive the page going away or a damaged folder.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { serveCompressed, launch, close, Game, loadReplay, sleep } = require('./browser.js');

let server, browser;
before(async () => {
  server = await serveCompressed();
  browser = await launch();
});
after(async () => {
  if (browser) await close(browser);
  if (server) await server.close();
});

// What came over the wire (bytes with headers) for each request that ended before the first
// frame, from the page's own resource timing.
function wireBytesBeforeFirstFrame(page) {
  return page.evaluate(() => {
    const end = handhold.firstFrameMs;
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    return entries.filter((e) => e.responseEnd <= end)
      .map((e) => ({ name: new URL(e.name).pathname, bytes: e.transferSize, encoding: e.encodedBodySize < e.decodedBodySize }));
  });
}

test('before its first frame the page fetches at most 0.8 MB, compressed', async () => {
  const game = await Game.open(browser, server.url);
  const files = await wireBytesBeforeFirstFrame(game.page);
  const total = files.reduce((sum, f) => sum + f.bytes, 0);
  const names = files.map((f) => f.name).sort();
  for (const name of ['/', '/handhold.data', '/handhold.js', '/handhold.wasm', '/page.js']) {
    assert.ok(names.includes(name), `${name} among ${names}`);
  }
  // The sounds come after the first frame, and the replays never.
  assert.ok(!names.some((n) => /sounds|replays/.test(n)), names.join(' '));
  assert.ok(files.filter((f) => /\.(wasm|data|js)$/.test(f.name)).every((f) => f.encoding),
            'served compressed: ' + JSON.stringify(files));
  assert.ok(total <= 800000, `${total} bytes before the first frame: ${JSON.stringify(files)}`);
  console.log(`before the first frame: ${total} bytes, ` + files.map((f) => `${f.name} ${f.bytes}`).join(', '));
  await game.page.waitForFunction(() => handhold.soundsLoaded, { timeout: 20000 });
  await game.page.close();
});

test('at 1.6 Mbps and 150 ms the first frame comes within 5 s, the bar full only at the end', async () => {
  // A context of its own: no service worker or cache from an earlier load.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setBypassServiceWorker', { bypass: true });
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
  });
  const game = await Game.open(browser, server.url, { page });
  const { firstFrameMs, bar, ends } = await page.evaluate(() => ({
    firstFrameMs: handhold.firstFrameMs,
    bar: handhold.bar,
    ends: performance.getEntriesByType('resource').filter((e) => /handhold\.(js|wasm|data)$/.test(e.name))
      .map((e) => e.responseEnd),
  }));
  assert.ok(firstFrameMs < 5000, `first frame after ${firstFrameMs} ms`);
  const percents = bar.map((b) => b.percent);
  assert.ok(percents.length >= 10, 'the bar moves in steps: ' + percents);
  for (let i = 1; i < percents.length; ++i) assert.ok(percents[i] > percents[i - 1], 'rising: ' + percents);
  assert.equal(percents[percents.length - 1], 100);
  // Full only once the last of the three files is in (the page reads a response's last bytes
  // just after they arrive).
  assert.equal(ends.length, 3);
  const fullAt = bar[bar.length - 1].t;
  assert.ok(fullAt >= Math.max(...ends) - 1, `full at ${fullAt} ms, last file in at ${Math.max(...ends)} ms`);
  // Half way through the time, the bar is not near full.
  const middle = bar.filter((b) => b.t <= fullAt / 2).pop();
  assert.ok(middle && middle.percent < 80, 'at half time: ' + JSON.stringify(middle));
  console.log(`throttled: first frame ${firstFrameMs.toFixed(0)} ms, bar full at ${fullAt.toFixed(0)} ms`);
  await context.close();
});

test('the end of the first tap starts the sound, through an AudioWorklet', async () => {
  const game = await Game.open(browser, server.url);
  assert.equal(await game.page.evaluate(() => handhold.audio.resumedBy), null);
  await game.tapButton('Climb');
  await game.page.waitForFunction(() => handhold.audio.state === 'running');
  const audio = await game.page.evaluate(() => handhold.audio);
  // A tap's events come as pointerdown, touchstart, pointerup, touchend: the first of the
  // end's two starts it, as a phone's browser requires.
  assert.deepEqual(audio, { kind: 'worklet', resumedBy: 'pointerup', state: 'running' });
  assert.ok(!game.console.some((l) => /ScriptProcessorNode|AudioContext was not allowed/.test(l)), game.console.join('\n'));
  await game.page.close();
});

// The key files IndexedDB holds for the save folder, by name.
function storedSaveNames(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const keys = open.result.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').getAllKeys();
      keys.onerror = () => reject(keys.error);
      keys.onsuccess = () => { open.result.close(); resolve(keys.result); };
    };
  }));
}

test('a reload at any moment up to 100 ms after a win keeps the progress, 20 times over', async () => {
  const game = await Game.open(browser, server.url + '?scene=GripPlay');
  const replay = loadReplay('lv001-clear.json');
  // A seeded order of moments, so a failure can be played again.
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let i = 0; i < 20; ++i) {
    const level = (await game.waitForLevel()).PlayLevel;
    await game.playTouches(replay, await game.time());
    // Level 1's replay clears level 1 only; the later levels it meets are lost, which saves
    // nothing, so every win is from a fresh store.
    await game.page.waitForFunction(() => JSON.parse(Module.ccall('handhold_report', 'string')).outcome !== 'playing');
    const won = await game.report();
    assert.equal(won.outcome, 'cleared', `try ${i}: level ${level}`);
    await sleep(Math.floor(random() * 101));
    await game.page.reload();
    await game.waitForFirstFrame();
    const after = await game.waitForLevel();
    assert.equal(after.CurrentLevel, 2, `try ${i}: ${JSON.stringify(after)}`);
    assert.equal(after.PlayLevel, 3, `try ${i}: ${JSON.stringify(after)}`);
    // Back to a fresh store for the next try.
    await game.page.evaluate(() => new Promise((resolve) => {
      const del = indexedDB.deleteDatabase('/data');
      del.onsuccess = del.onerror = del.onblocked = resolve;
    }));
    await game.page.reload();
    await game.waitForFirstFrame();
  }
  await game.page.close();
});
