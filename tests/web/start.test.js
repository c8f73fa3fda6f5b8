// Failing starts and the page's own upkeep: no WebGL 2 found before any big download, a file
// that stops arriving ends in a message with a retry button after 10 s without a byte (not
// before), the sound suspended while hidden and resumed when shown, the sounds fetched again
// after a failure with a back-off, and the frame records bounded.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { launch, close, Game, sleep, dist } = require('./browser.js');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
let server, browser, url;
// A file name pattern whose response stops after its first bytes, and the sounds' failures
// still to give.
let stall = null, soundFailures = 0;

before(async () => {
  server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dist, rel);
    if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    if (/^handhold-sounds\./.test(rel) && soundFailures > 0) {
      soundFailures--;
      res.writeHead(503).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    const bytes = fs.readFileSync(file);
    if (stall && stall.test(rel)) {
      res.write(bytes.subarray(0, 100));  // and nothing more, the connection left open
      return;
    }
    res.end(bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  if (browser) await close(browser);
  if (server) {
    server.closeAllConnections();
    server.close();
  }
});

async function freshPage() {
  const context = await browser.createBrowserContext();
  return { context, page: await context.newPage() };
}

test('without WebGL 2 the page says so and downloads none of the game', async () => {
  const { context, page } = await freshPage();
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  await page.goto(url);
  await page.waitForFunction(() => /WebGL 2/.test(document.getElementById('message').textContent));
  await sleep(500);
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
  assert.deepEqual(fetched.filter((n) => /handhold|page\./.test(n)), []);
  await context.close();
});

test('a file of which no byte came for 10 s ends in a message with a retry button', async () => {
  for (const pattern of [/^page\..*\.js$/, /^handhold\..*\.wasm$/]) {
    stall = pattern;
    const { context, page } = await freshPage();
    const opened = Date.now();
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const retryShown = () => page.evaluate(() => !document.getElementById('retry').hidden);
    await sleep(9000 - (Date.now() - opened));
    assert.equal(await retryShown(), false, `${pattern}: shown before 9 s`);
    await page.waitForFunction(() => !document.getElementById('retry').hidden, { timeout: 3000 });
    const shownAfter = Date.now() - opened;
    assert.ok(shownAfter <= 11500, `${pattern}: shown after ${shownAfter} ms`);
    assert.match(await page.evaluate(() => document.getElementById('message').textContent), /stopped arriving/);
    // The connection back: Retry loads the game.
    stall = null;
    await Promise.all([page.waitForNavigation(), page.click('#retry')]);
    await new Game(page).waitForFirstFrame();
    await context.close();
  }
});

test('the sound is suspended while the page is hidden and resumed when shown', async () => {
  const { context, page } = await freshPage();
  const game = await Game.open(browser, url, { page });
  await page.waitForFunction(() => handhold.soundsLoaded, { timeout: 20000 });
  await game.tapButton('Sound: on');  // a tap starts the sound (and turns it off; no matter)
  await page.waitForFunction(() => handhold.audio.state === 'running');
  const setVisibility = (state) => page.evaluate((s) => {
    Object.defineProperty(document, 'visibilityState', { value: s, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
  await setVisibility('hidden');
  await page.waitForFunction(() => handhold.audio.state === 'suspended', { timeout: 5000 });
  await setVisibility('visible');
  await page.waitForFunction(() => handhold.audio.state === 'running', { timeout: 5000 });
  await context.close();
});

test('the sounds are fetched again after failures, waiting longer each time', async () => {
  soundFailures = 4;  // the first two tries (each fetches both files) fail
  const { context, page } = await freshPage();
  await Game.open(browser, url, { page });
  const started = Date.now();
  await page.waitForFunction(() => handhold.soundsLoaded, { timeout: 20000 });
  const tries = await page.evaluate(() => handhold.soundFetches);
  assert.equal(tries, 3);
  // Waits of 1 s and then 2 s before the third try.
  assert.ok(Date.now() - started >= 2900, `${Date.now() - started} ms`);
  soundFailures = 0;
  await context.close();
});

test('the page keeps the times of the last 1000 frames and counts all', async () => {
  const { context, page } = await freshPage();
  await page.goto(url + '?headless&back-to-back&scene=GripPlay&frames=1500');
  await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => [handhold.frames, handhold.frameMs.length]), [1500, 1000]);
  await context.close();
});
