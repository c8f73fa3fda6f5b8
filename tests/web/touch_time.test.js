// Touches timed by the browser: level 1's clear replay sent as touches on the page's own clock
// (each at its wall time, stamped by the browser as it arrives) while every frame is made long
// by work on the page's thread, so a swipe's events reach the game bunched, after the frame
// that was busy. The game must see them at their true times: the level clears at 100 ms and
// 200 ms frames (past the game's 0.1 s delta clamp) and at random 50-150 ms frames.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, loadReplay, sleep } = require('./browser.js');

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

// Before each frame the page's thread is kept busy until the frame has lasted its length:
// `lengths` is 'fixed:MS' or 'random:LOW:HIGH' (seeded).
function slowFrames(lengths) {
  window.handholdBeforeStart = (Module) => {
    const [kind, a, b] = lengths.split(':').map((v, i) => (i ? Number(v) : v));
    let seed = 11;
    const next = () => {
      if (kind === 'fixed') return a;
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return a + (b - a) * seed / 2147483648;
    };
    let last = performance.now(), length = next();
    window.frameLengths = [];
    const pre = Module.preMainLoop;
    Module.preMainLoop = () => {
      while (performance.now() - last < length) { /* the busy frame */ }
      const now = performance.now();
      window.frameLengths.push(now - last);
      if (window.frameLengths.length > 2000) window.frameLengths.shift();
      last = now;
      length = next();
      return pre();
    };
  };
}

// The replay's samples as touches at their wall times from now, each sent without waiting for
// the page (whose thread is busy), stamped with the moment it was sent.
async function playOnWallClock(game, replay) {
  const cdp = await game.page.createCDPSession();
  const { width, height } = await game.page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  const [rw, rh] = replay.screen;
  const start = Date.now();
  const sent = [];
  let down = false;
  for (const s of replay.samples) {
    const wait = start + s.t * 1000 - Date.now();
    if (wait > 0) await sleep(wait);
    const point = { x: s.x * width / rw, y: height - s.y * height / rh, id: 1 };
    const type = s.down ? (down ? 'touchMove' : 'touchStart') : 'touchEnd';
    if (!s.down && !down) continue;
    down = s.down;
    sent.push(cdp.send('Input.dispatchTouchEvent',
                       { type, touchPoints: type === 'touchEnd' ? [] : [point], timestamp: Date.now() / 1000 }));
  }
  await Promise.all(sent);
}

for (const lengths of ['fixed:100', 'fixed:200', 'random:50:150']) {
  test(`level 1 clears by touch on the page's clock with frames ${lengths.replace(/:/g, ' ')} ms`, async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(slowFrames, lengths);
    const game = await Game.open(browser, url + '?scene=GripPlay&level=1', { page });
    await game.waitForLevel();
    const events = [];
    await page.exposeFunction('seenTouch', (t) => events.push(t));
    await page.evaluate(() => {
      document.getElementById('canvas').addEventListener('touchmove', (e) => window.seenTouch(performance.now() - e.timeStamp),
                                                         { passive: true });
    });
    await playOnWallClock(game, loadReplay('lv001-clear.json'));
    const won = await game.waitFor('the outcome', (r) => r.outcome !== 'playing', 90000);
    const lengthsSeen = await page.evaluate(() => window.frameLengths.slice(20));
    const median = [...lengthsSeen].sort((x, y) => x - y)[Math.floor(lengthsSeen.length / 2)];
    // The frames were as long as asked, and the touches did reach the page late.
    if (lengths.startsWith('fixed')) {
      const asked = Number(lengths.split(':')[1]);
      assert.ok(median >= asked && median < asked + 25, `median frame ${median} ms`);
    } else {
      assert.ok(median > 80 && median < 120, `median frame ${median} ms`);
    }
    assert.ok(Math.max(...events) > 40, `touches at most ${Math.max(...events)} ms late`);
    assert.equal(won.outcome, 'cleared', JSON.stringify(won));
    await page.close();
  });
}
