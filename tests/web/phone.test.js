// The browser build as a phone on mobile data meets it: the bytes before the first frame, a
// throttled load from the compressed server with an honest loading bar, the sound started by
// the end of the first tap, and saves that survive the page going away or a damaged folder.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { serveCompressed, launch, close, Game, loadReplay, sleep, root } = require('./browser.js');
const fs = require('node:fs');
const path = require('node:path');

const loadReplayText = (name) => fs.readFileSync(path.join(root, 'assets', 'replays', name), 'utf8');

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

test('before its first frame the page fetches at most 500 kB, compressed', async () => {
  const game = await Game.open(browser, server.url);
  const files = await wireBytesBeforeFirstFrame(game.page);
  const total = files.reduce((sum, f) => sum + f.bytes, 0);
  // Each served under a name made of its contents (name.HASH.ext).
  const names = files.map((f) => f.name.replace(/\.[0-9a-f]{12}\./, '.')).sort();
  for (const name of ['/', '/handhold.data', '/handhold.js', '/handhold.wasm', '/page.js']) {
    assert.ok(names.includes(name), `${name} among ${names}`);
  }
  // The sounds come after the first frame, and the replays never.
  assert.ok(!names.some((n) => /sounds|replays/.test(n)), names.join(' '));
  assert.ok(files.filter((f) => /\.(wasm|data|js)$/.test(f.name)).every((f) => f.encoding),
            'served compressed: ' + JSON.stringify(files));
  assert.ok(total <= 500000, `${total} bytes before the first frame: ${JSON.stringify(files)}`);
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
    ends: performance.getEntriesByType('resource').filter((e) => /handhold\.[0-9a-f]{12}\.(js|wasm|data)$/.test(e.name))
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

// What reaches the speakers, from before the page starts: an analyser beside the destination
// on whatever node the page connects to it.
function tapTheOutput() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      window.soundTap = this.context.createAnalyser();
      connect.call(this, window.soundTap);
    }
    return connect.call(this, target, ...rest);
  };
}

// Whether the analyser's last 2048 samples hold anything but silence.
const sounding = () => {
  const samples = new Float32Array(soundTap.fftSize);
  soundTap.getFloatTimeDomainData(samples);
  return samples.some((x) => x !== 0);
};

// The sound starts at the end of the first tap and plays: through an AudioWorklet, or where a
// browser has none (taken away here before the page loads) through a ScriptProcessorNode. The
// title's Sound toggle checks what comes out: its first tap turns the sound off, and the output
// stays silent; its second turns it on with the button's own sound, which must be heard.
for (const { output, takeAway } of [
  { output: 'worklet', takeAway: null },
  {
    output: 'script-processor',
    takeAway: () => {
      delete window.AudioWorkletNode;
      delete window.AudioWorklet;
      delete BaseAudioContext.prototype.audioWorklet;
    },
  },
]) {
  test(`the end of the first tap starts the sound, through ${output === 'worklet' ? 'an AudioWorklet' : 'a ScriptProcessorNode where there is no worklet'}`, async () => {
    const context = await browser.createBrowserContext();  // a store of its own for the toggle
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(e.message));
    await page.evaluateOnNewDocument(tapTheOutput);
    if (takeAway) await page.evaluateOnNewDocument(takeAway);
    const game = await Game.open(browser, server.url, { page });
    assert.equal(await page.evaluate(() => handhold.audio.resumedBy), null);
    await page.waitForFunction(() => handhold.soundsLoaded, { timeout: 20000 });
    await game.tapButton('Sound: on');
    // The worklet's module loads on its own time: the context may run before it is in.
    await page.waitForFunction(() => handhold.audio.state === 'running' && handhold.audio.kind !== null &&
                               window.soundTap);
    // A tap's events come as pointerdown, touchstart, pointerup, touchend: the first of the
    // end's two starts it, as a phone's browser requires.
    assert.deepEqual(await page.evaluate(() => handhold.audio), { kind: output, resumedBy: 'pointerup', state: 'running' });
    await game.waitFor('the sound off', async () => (await game.trace()).buttons.some((b) => b.label === 'Sound: off'));
    for (let i = 0; i < 10; ++i) {
      assert.equal(await page.evaluate(sounding), false, 'silent while off');
      await sleep(30);
    }
    await game.tapButton('Sound: off');
    await page.waitForFunction(sounding, { polling: 5, timeout: 10000 });
    assert.deepEqual(errors, []);
    if (!takeAway) {
      assert.ok(!game.console.some((l) => /ScriptProcessorNode|AudioContext was not allowed/.test(l)), game.console.join('\n'));
    }
    await context.close();
  });
}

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

// Level 1 won by its clear replay, played by the game itself headless in the page (the file
// put in place before the start) with frames back to back: the same win as on the desktop,
// in a fraction of a second. Resolves once the report says cleared.
async function winLevelOne(game, url) {
  await game.page.goto(url + '?headless&back-to-back&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json');
  await game.page.waitForFunction(() => {
    try {
      return JSON.parse(Module.ccall('handhold_report', 'string')).outcome === 'cleared';
    } catch {
      return false;  // not started yet
    }
  }, { polling: 'raf', timeout: 60000 });
}

test('a reload at any moment up to 100 ms after a win keeps the progress, 20 times over', async () => {
  // Seeded moments, so a failure can be played again.
  let seed = 7;
  const moment = () => Math.floor((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648 * 101);
  const waits = Array.from({ length: 20 }, moment);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const replay = loadReplayText('lv001-clear.json');
  await page.evaluateOnNewDocument((text) => { window.handholdFiles = { '/tmp/lv001-clear.json': text }; }, replay);
  const game = new Game(page);
  const started = Date.now();
  try {
    for (const [i, wait] of waits.entries()) {
      await winLevelOne(game, server.url);
      await sleep(wait);
      // Away from the page mid-save, and back to see what the store kept.
      await page.goto(server.url + '?scene=GripPlay');
      await game.waitForFirstFrame();
      const after = await game.waitForLevel();
      assert.deepEqual([after.CurrentLevel, after.PlayLevel], [2, 3], `try ${i}, left ${wait} ms after the win`);
      // A fresh store for the next try: the database gone (the page lets go of it when asked).
      await page.evaluate(() => new Promise((resolve, reject) => {
        const del = indexedDB.deleteDatabase('/data');
        del.onsuccess = resolve;
        del.onerror = () => reject(del.error);
      }));
    }
  } finally {
    await context.close();
  }
  console.log(`20 wins, each left ${waits.join(' ')} ms after, in ${((Date.now() - started) / 1000).toFixed(0)} s`);
});

test('a file where the save folder belongs is moved aside, and the next win is kept', async () => {
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, server.url + '?scene=GripPlay', { page: await context.newPage() });
  // What a damaged IndexedDB once left: a file record at the folder's path.
  await game.page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array([1, 2, 3]) },
                                      '/data/serialize_data');
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  }));
  game.console.length = 0;
  await game.page.reload();
  await game.waitForFirstFrame();
  // The game moved it aside and named it to the page, which tells it on the next title.
  assert.deepEqual(await game.page.evaluate(() => JSON.parse(localStorage.getItem('handhold-untold-put-aside'))),
                   ['/data/serialize_data.damaged-1']);
  await game.waitForLevel();
  await game.playTouches(loadReplay('lv001-clear.json'), await game.time());
  const won = await game.waitFor('the win', (r) => r.outcome !== 'playing');
  assert.equal(won.outcome, 'cleared');
  assert.equal(won.errors, 0, game.console.join('\n'));
  await game.page.waitForFunction(() => handhold.savesPending === 0);
  const names = await storedSaveNames(game.page);
  assert.ok(names.includes('/data/serialize_data.damaged-1'), names.join(' '));
  // CurrentLevel, PlayLevel and ClearedLevels, in the new folder.
  assert.equal(names.filter((n) => n.startsWith('/data/serialize_data/')).length, 3, names.join(' '));
  await game.page.reload();
  await game.waitForFirstFrame();
  const after = await game.waitForLevel();
  assert.deepEqual([after.CurrentLevel, after.PlayLevel], [2, 3]);
  await context.close();
});

test('a save that cannot be written shows "Progress could not be saved", and the game plays on', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument((text) => {
    window.handholdFiles = { '/tmp/lv001-clear.json': text };
    // The store's last step, the rename of its temporary over the key file, fails as a full or
    // broken disk makes it.
    window.handholdBeforeStart = (Module) => {
      const FS = Module.FS, rename = FS.rename;
      FS.rename = (from, to) => {
        if (to.startsWith('/data/serialize_data/')) throw new FS.ErrnoError(29);  // EIO
        return rename(from, to);
      };
    };
  }, loadReplayText('lv001-clear.json'));
  const game = new Game(page);
  await page.goto(server.url + '?headless&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json');
  await game.waitForFirstFrame();
  // The first write fails (the level's start stores where play is); the notice shows.
  await game.waitFor('the notice', async () => (await game.trace()).notice === 'Progress could not be saved');
  await page.waitForFunction(() => handhold.ended, { timeout: 60000 });
  const closing = JSON.parse(game.console.filter((l) => l.startsWith('{"scene"')).pop());
  assert.equal(closing.outcome, 'cleared');
  assert.ok(closing.errors >= 1, JSON.stringify(closing));
  assert.ok(game.console.some((l) => /cannot store "/.test(l)), game.console.join('\n'));
  await context.close();
});

// Every call on the WebGL 2 context, counted by name, from before the page starts.
function countGlCalls(page) {
  return page.evaluateOnNewDocument(() => {
    const counts = window.glCalls = {};
    const proto = WebGL2RenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value !== 'function' || name === 'constructor') continue;
      const f = d.value;
      proto[name] = function (...a) {
        counts[name] = (counts[name] || 0) + 1;
        return f.apply(this, a);
      };
    }
  });
}

test('a grip frame makes at most 250 WebGL calls, no getParameter among them, and computes no style', async () => {
  const page = await browser.newPage();
  await countGlCalls(page);
  // The safe-area probe's style is read when its insets or the pixel ratio change, not per frame.
  await page.evaluateOnNewDocument(() => {
    const computed = window.getComputedStyle;
    window.styleReads = 0;
    window.getComputedStyle = function (...a) {
      window.styleReads++;
      return computed.apply(this, a);
    };
  });
  const game = await Game.open(browser, server.url + '?scene=GripPlay', { page });
  await game.waitForLevel();
  await game.waitGameSeconds(1);  // past the fade-in
  const sample = () => page.evaluate(() => ({ frames: handhold.frameMs.length, counts: { ...glCalls }, styleReads }));
  const a = await sample();
  await game.waitGameSeconds(1);
  const b = await sample();
  const frames = b.frames - a.frames;
  const perFrame = {};
  for (const [name, n] of Object.entries(b.counts)) {
    const d = (n - (a.counts[name] || 0)) / frames;
    if (d > 0) perFrame[name] = Math.round(d * 10) / 10;
  }
  const total = Object.values(perFrame).reduce((s, n) => s + n, 0);
  console.log(`GL calls per grip frame: ${total.toFixed(1)} over ${frames} frames ${JSON.stringify(perFrame)}`);
  assert.ok(frames >= 10, `${frames} frames`);
  assert.equal(perFrame.getParameter, undefined, JSON.stringify(perFrame));
  assert.ok(total <= 250, `${total} calls a frame: ${JSON.stringify(perFrame)}`);
  assert.equal(b.styleReads - a.styleReads, 0, `style computed ${b.styleReads - a.styleReads} times in ${frames} frames`);
  await page.close();
});
