// The browser game under test: a static server for build-web/dist, headless chromium through
// puppeteer-core with touch emulation, and the page's view of the game (trace and report).
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '..', '..');
const dist = process.env.HANDHOLD_WEB_DIST || path.join(root, 'build-web', 'dist');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Serves dist/ on the loopback address, cross-origin isolated; only files inside it.
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dist, rel);
    if (!file.startsWith(dist + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    // Isolated as scripts/serve-web.sh serves it.
    res.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// scripts/serve-web.sh on a free loopback port: dist/ with its precompressed copies, as the
// README tells a player to host it. Resolves to { url, encodings, close }.
function serveCompressed() {
  const child = spawn(path.join(root, 'scripts', 'serve-web.sh'), ['0', dist], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`serve-web.sh exited with ${code}: ${out}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /on (http:\/\/\S+)/.exec(out);
      if (!m) return;
      child.removeAllListeners('exit');
      resolve({
        url: m[1],
        close: () => new Promise((done) => { child.once('exit', done); child.kill(); }),
      });
    });
  });
}

function findChromium() {
  if (process.env.HANDHOLD_CHROMIUM) return process.env.HANDHOLD_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error('no chromium on PATH: install it or set HANDHOLD_CHROMIUM');
}

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-chromium-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    // Frames keep coming while the page is not in front.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir, args,
  });
  browser.userDataDir = userDataDir;
  return browser;
}

async function close(browser) {
  await browser.close();
  fs.rmSync(browser.userDataDir, { recursive: true, force: true });
}

// The game in one page, seen through its trace line and closing line, played by touch.
class Game {
  constructor(page) {
    this.page = page;
    this.console = [];
    page.on('console', (m) => this.console.push(m.text()));
    page.on('pageerror', (e) => this.console.push('pageerror: ' + e.message));
  }

  // The default viewport is a small phone's at ratio 1: a software GPU draws a quarter of the
  // pixels of 540x1080, and the game scales its screen, so the replays still fit.
  static async open(browser, url, { width = 270, height = 540, ratio = 1, page = null } = {}) {
    page = page || await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: true, isMobile: true });
    const game = new Game(page);
    await page.goto(url);
    await game.waitForFirstFrame();
    return game;
  }

  async waitForFirstFrame() {
    await this.page.waitForFunction(() => window.handhold && window.handhold.firstFrameMs !== null,
                                    { timeout: 60000 });
  }

  trace() { return this.page.evaluate(() => handhold.trace()); }
  report() { return this.page.evaluate(() => handhold.report()); }
  // Game time since start (scaled seconds) of the last frame.
  async time() { return (await this.trace()).t; }
  // Waits until the game's clock has gone on by the given seconds.
  async waitGameSeconds(seconds) {
    const end = (await this.time()) + seconds;
    while ((await this.time()) < end) await sleep(20);
  }

  // Polls the closing line until check (which may be async) holds.
  async waitFor(what, check, timeoutMs = 60000) {
    const end = Date.now() + timeoutMs;
    let last;
    while (Date.now() < end) {
      last = await this.report();
      if (await check(last)) return last;
      await sleep(20);
    }
    throw new Error(`timed out waiting for ${what}; last report ${JSON.stringify(last)}\n` +
                    this.console.slice(-20).join('\n'));
  }

  waitForScene(name) { return this.waitFor(`scene ${name}`, (r) => r.scene === name); }
  // A grip level once its controller has taken its template.
  waitForLevel() { return this.waitFor('a grip level', (r) => r.scene === 'GripPlay' && r.template); }

  // The canvas in game pixels and the page's pixel ratio.
  canvasSize() {
    return this.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { width: c.width, height: c.height, ratio: window.devicePixelRatio };
    });
  }

  // Game pixels (origin bottom-left) to the page's CSS pixels (origin top-left).
  async toPage(x, y) {
    const { height, ratio } = await this.canvasSize();
    return { x: x / ratio, y: (height - y) / ratio };
  }

  // Taps a button once it shows (a scene fading in shows its buttons when the fade is over).
  async tapButton(label, timeoutMs = 20000) {
    const end = Date.now() + timeoutMs;
    let t = await this.trace(), button;
    while (!(button = (t.buttons || []).find((b) => b.label === label)) && Date.now() < end) {
      await sleep(20);
      t = await this.trace();
    }
    if (!button) throw new Error(`no button "${label}" in ${JSON.stringify(t.buttons)}`);
    const p = await this.toPage(button.screen[0], button.screen[1]);
    await this.page.touchscreen.tap(p.x, p.y);
  }

  // Plays a replay's samples as touches on the game's own clock: each sample goes out once the
  // game's time since start passes its time, so a slow software GPU (a few frames a second)
  // sees the same moves at the same game times as a headless run. Positions are scaled from
  // the replay's screen to the canvas. The browser times each touch by the moment given with
  // it: the first touch now, each later one as long after it as the replay says, so the
  // replay keeps its own pace however the frames fall.
  async playTouches(replay, start) {
    const { width, height } = await this.canvasSize();
    const [rw, rh] = replay.screen || [540, 1080];
    const cdp = await this.page.createCDPSession();
    let down = false, i = 0, pace = null;
    const samples = replay.samples;
    const send = async (type, s) => {
      const now = Date.now() / 1000;
      if (!pace) pace = { wall: now, t: s.t };
      const timestamp = Math.min(now, pace.wall + (s.t - pace.t));
      const p = await this.toPage(s.x * width / rw, s.y * height / rh);
      await cdp.send('Input.dispatchTouchEvent',
                     { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }], timestamp });
    };
    while (i < samples.length) {
      const now = (await this.trace()).t - start;
      // Of a run of moves due together only the last matters; presses and lifts all go out.
      for (; i < samples.length && samples[i].t <= now; ++i) {
        const s = samples[i];
        const next = samples[i + 1];
        const moveOnly = s.down && down && next && next.down && next.t <= now;
        if (moveOnly) continue;
        if (s.down && !down) await send('touchStart', s);
        else if (s.down) await send('touchMove', s);
        else if (down) await send('touchEnd', s);
        down = s.down;
      }
      await sleep(5);
    }
    if (down) await send('touchEnd', samples[samples.length - 1]);
    await cdp.detach();
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A stored replay, read when the test runs (the levels and their replays change).
function loadReplay(name) {
  return JSON.parse(fs.readFileSync(path.join(root, 'assets', 'replays', name), 'utf8'));
}

module.exports = { serve, serveCompressed, launch, close, Game, loadReplay, sleep, root, dist };
