// The browser build's figures, in one run: the bytes of each file in dist/ as served (plain,
// gzip, brotli), the first frame at 1.6 Mbps and 150 ms from scripts/serve-web.sh, the WebGL
// calls of a grip frame, and the game's frame CPU time over level 1's clear replay headless in
// the page (no drawing) at CPU throttling 1x and 4x, paced at 60 Hz and back to back, next to
// the desktop's same replay from its benchmark, paced and back to back. Not a test: it prints
// the figures (and with --shots DIR writes the docs' screenshots of the title and grip play).
//
//   node tests/web/measure.js [--bench build-release/bench/handhold_grip_play_bench] [--shots docs]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { serveCompressed, launch, close, Game, loadReplay, dist, root } = require('./browser.js');

const arg = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : null;
};

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function servedBytes() {
  const rows = [];
  for (const f of fs.readdirSync(dist).filter((n) => !/\.(gz|br)$/.test(n)).sort()) {
    const size = (suffix) => (fs.existsSync(path.join(dist, f + suffix)) ? fs.statSync(path.join(dist, f + suffix)).size : null);
    rows.push({ file: f, plain: size(''), gzip: size('.gz'), brotli: size('.br') });
  }
  return rows;
}

// Median and p99 of the replay's frames, bench run with the given filter.
function desktopFrames(bench, filter) {
  const out = execFileSync(bench, [`--benchmark_filter=${filter}`, '--benchmark_format=json'],
                           { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const b = JSON.parse(out).benchmarks[0];
  return { median: b.frame_us_median / 1000, p99: b.frame_us_p99 / 1000 };
}

async function throttledFirstFrame(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
  });
  await Game.open(browser, url, { page });
  const ms = await page.evaluate(() => handhold.firstFrameMs);
  await context.close();
  return ms;
}

async function glCallsPerFrame(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const counts = window.glCalls = { total: 0 };
    const proto = WebGL2RenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value !== 'function' || name === 'constructor') continue;
      const f = d.value;
      proto[name] = function (...a) { counts.total++; return f.apply(this, a); };
    }
  });
  const game = await Game.open(browser, url + '?scene=GripPlay', { page, width: 540, height: 1080 });
  await game.waitForLevel();
  await game.waitGameSeconds(1);
  const a = await page.evaluate(() => [handhold.frameMs.length, glCalls.total]);
  await game.waitGameSeconds(2);
  const b = await page.evaluate(() => [handhold.frameMs.length, glCalls.total]);
  await page.close();
  return (b[1] - a[1]) / (b[0] - a[0]);
}

// Level 1's clear replay played headless by the game in the page (the replay file put in
// place before the start), at a CPU slow-down, paced by the display or back to back.
async function pageFrames(browser, url, { throttle = 1, backToBack = false } = {}) {
  const page = await browser.newPage();
  const game = new Game(page);
  const replay = fs.readFileSync(path.join(root, 'assets', 'replays', 'lv001-clear.json'), 'utf8');
  await page.evaluateOnNewDocument((text) => { window.handholdFiles = { '/tmp/lv001-clear.json': text }; }, replay);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.goto(url + '?headless&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json' + (backToBack ? '&back-to-back' : ''));
  await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 600000 });
  const closing = JSON.parse(game.console.filter((l) => l.startsWith('{"scene"')).pop());
  const frames = (await page.evaluate(() => handhold.frameMs)).sort((x, y) => x - y);
  await page.close();
  return { outcome: closing.outcome, count: frames.length, median: percentile(frames, 0.5), p99: percentile(frames, 0.99) };
}

(async () => {
  console.log('served bytes: file plain gzip brotli');
  for (const r of servedBytes()) console.log(`  ${r.file} ${r.plain} ${r.gzip ?? '-'} ${r.brotli ?? '-'}`);

  const shots = arg('--shots');
  const server = await serveCompressed();
  const browser = await launch();
  const rows = {};
  try {
    const url = server.url;
    const first = await throttledFirstFrame(browser, url);
    console.log(`first frame at 1.6 Mbps, 150 ms, compressed: ${(first / 1000).toFixed(2)} s`);
    if (shots) {
      const game = await Game.open(browser, url, { width: 540, height: 1080 });
      await game.waitGameSeconds(0.5);
      await game.page.screenshot({ path: path.join(shots, 'screenshot-web-title.png') });
      await game.page.goto(url + '?scene=GripPlay');
      await game.waitForFirstFrame();
      await game.waitGameSeconds(2);  // the tutorial's hand on its first limb
      await game.page.screenshot({ path: path.join(shots, 'screenshot-web-grip.png') });
      await game.page.close();
    }
    console.log(`WebGL calls per grip frame (level 1, 540x1080): ${(await glCallsPerFrame(browser, url)).toFixed(1)}`);
    for (const [name, options] of [['paced 1x', {}], ['paced 4x', { throttle: 4 }],
                                   ['back to back 1x', { backToBack: true }], ['back to back 4x', { backToBack: true, throttle: 4 }]]) {
      const f = rows[name] = await pageFrames(browser, url, options);
      console.log(`page, headless, ${name}: ${f.outcome}, ${f.count} frames; frame CPU time median ` +
                  `${f.median.toFixed(3)} ms, p99 ${f.p99.toFixed(3)} ms`);
    }
  } finally {
    await close(browser);
    await server.close();
  }

  const bench = arg('--bench');
  if (bench) {
    for (const [name, filter, page] of [['paced', 'BM_ReplayFrames/1/1/', 'paced 1x'],
                                        ['back to back', 'BM_ReplayFrames/1/0/', 'back to back 1x']]) {
      const d = desktopFrames(bench, filter);
      const p = rows[page];
      console.log(`desktop, headless, ${name}: frame CPU time median ${d.median.toFixed(3)} ms, p99 ${d.p99.toFixed(3)} ms; ` +
                  `page/desktop median ${(p.median / d.median).toFixed(2)}x, p99 ${(p.p99 / d.p99).toFixed(2)}x`);
    }
  }
})().catch((e) => { console.error(e); process.exit(1); });
