// The browser build's figures, in one run: the bytes of each file in dist/ as served (plain,
// gzip, brotli), the first frame at 1.6 Mbps and 150 ms from scripts/serve-web.sh, the WebGL
// calls of a grip frame, and the game's frame CPU time over level 1's clear replay headless in
// the page (no drawing) at CPU throttling 1x and 4x, paced at 60 Hz and back to back, next to
// the desktop's same replay from its benchmark, paced and back to back. Not a test: it prints
// the figures (and with --shots DIR writes the docs' screenshots of the title and grip play).
//
// Frame times are compared like with like: the same 528 frames on both sides (the replay and
// two seconds more; the page's call that ends the run is no frame), read to the same 5 us (the
// page is cross-origin isolated; the desktop's times are rounded to 5 us), and the same warm-up
// on both sides. Cold: the first play in a fresh process (the benchmark's first iteration) and
// in a fresh browser context (a renderer of its own, which compiles the wasm lazily, function by
// function on first call). Warm: the benchmark's later iterations in the same process, and
// reloads in the same tab, where V8 takes the module's compiled code from its own cache. Each
// side runs --runs times (default 5), the frames of all runs pooled.
//
//   node tests/web/measure.js [--bench build-release/bench/handhold_grip_play_bench] [--runs N] [--shots docs]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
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

// Median and p99 (ms) of the frames of several runs together.
function figures(runs) {
  const all = runs.flat().sort((x, y) => x - y);
  return { count: all.length, median: percentile(all, 0.5), p99: percentile(all, 0.99) };
}

// The slowest frames of a run by index, as "#409 2.10".
function slowest(frames, n = 5) {
  return frames.map((ms, i) => [i, ms]).sort((a, b) => b[1] - a[1]).slice(0, n)
    .map(([i, ms]) => `#${i} ${ms.toFixed(2)}`).join(', ');
}

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

function servedBytes() {
  const rows = [];
  for (const f of fs.readdirSync(dist).filter((n) => !/\.(gz|br)$/.test(n)).sort()) {
    const size = (suffix) => (fs.existsSync(path.join(dist, f + suffix)) ? fs.statSync(path.join(dist, f + suffix)).size : null);
    rows.push({ file: f, plain: size(''), gzip: size('.gz'), brotli: size('.br') });
  }
  return rows;
}

// The benchmark's frames, one array (ms, rounded to 5 us as the page's clock reads) per
// iteration, from a fresh process per run: [first iteration of each run], [the others].
function desktopFrames(bench, filter, runs) {
  const cold = [], warm = [];
  for (let r = 0; r < runs; ++r) {
    const file = path.join(os.tmpdir(), `handhold-bench-frames-${process.pid}.txt`);
    fs.rmSync(file, { force: true });
    try {
      execFileSync(bench, [`--benchmark_filter=${filter}`], {
        stdio: 'ignore', env: { ...process.env, HANDHOLD_BENCH_FRAMES: file },
      });
      const plays = fs.readFileSync(file, 'utf8').trim().split('\n')
        .map((line) => line.split(' ').map((us) => Math.round(Number(us) / 5) * 5 / 1000));
      cold.push(plays[0]);
      warm.push(...plays.slice(1));
    } finally {
      fs.rmSync(file, { force: true });
    }
  }
  return { cold, warm };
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
// place before the start), at a CPU slow-down, paced by the display or back to back: in each of
// `runs` fresh browser contexts, one cold load and `loads - 1` warm reloads in the same tab,
// each from an empty store. Frame times in ms, one array per load.
async function pageFrames(browser, url, { throttle = 1, backToBack = false, runs = 5, loads = 5 } = {}) {
  const replay = fs.readFileSync(path.join(root, 'assets', 'replays', 'lv001-clear.json'), 'utf8');
  const cold = [], warm = [];
  for (let r = 0; r < runs; ++r) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const game = new Game(page);
    await page.evaluateOnNewDocument((text) => { window.handholdFiles = { '/tmp/lv001-clear.json': text }; }, replay);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    for (let l = 0; l < loads; ++l) {
      game.console.length = 0;
      await page.goto(url + '?headless&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json' + (backToBack ? '&back-to-back' : ''));
      // Polled by timer: a poll on every animation frame would share the frames it measures.
      await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 600000, polling: 100 });
      const closing = JSON.parse(game.console.filter((line) => line.startsWith('{"scene"')).pop());
      if (closing.outcome !== 'cleared') throw new Error('the replay did not win: ' + JSON.stringify(closing));
      if (!(await page.evaluate(() => self.crossOriginIsolated))) throw new Error('the page is not cross-origin isolated');
      (l === 0 ? cold : warm).push(await page.evaluate(() => handhold.frameMs));
      await page.evaluate(() => new Promise((resolve, reject) => {
        const del = indexedDB.deleteDatabase('/data');
        del.onsuccess = resolve;
        del.onerror = () => reject(del.error);
      }));
    }
    await context.close();
  }
  return { cold, warm };
}

const ms = (x) => x.toFixed(3);
const show = (f) => `median ${ms(f.median)} ms, p99 ${ms(f.p99)} ms (${f.count} frames)`;

(async () => {
  const runs = Number(arg('--runs') || 5);
  console.log(`load average at the start: ${load()}`);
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
      const f = rows[name] = await pageFrames(browser, url, { ...options, runs });
      console.log(`page, headless, ${name}, ${runs} runs (load ${load()}):`);
      console.log(`  cold: ${show(figures(f.cold))}; slowest of the first: ${slowest(f.cold[0])}`);
      console.log(`  warm: ${show(figures(f.warm))}; slowest of the first: ${slowest(f.warm[0])}`);
      const p99s = f.cold.map((run) => percentile([...run].sort((x, y) => x - y), 0.99));
      console.log(`  cold p99 run by run: ${p99s.map(ms).join(' ')} ms`);
    }
  } finally {
    await close(browser);
    await server.close();
  }

  const bench = arg('--bench');
  if (bench) {
    for (const [name, filter, page] of [['paced', 'BM_ReplayFrames/1/1/', 'paced 1x'],
                                        ['back to back', 'BM_ReplayFrames/1/0/', 'back to back 1x']]) {
      const d = desktopFrames(bench, filter, runs);
      const p = rows[page];
      console.log(`desktop, headless, ${name}, ${runs} processes (load ${load()}):`);
      for (const kind of ['cold', 'warm']) {
        const df = figures(d[kind]), pf = figures(p[kind]);
        console.log(`  ${kind}: ${show(df)}; slowest of the first: ${slowest(d[kind][0])}`);
        console.log(`    page/desktop at 1x: median ${(pf.median / df.median).toFixed(2)}x, p99 ${(pf.p99 / df.p99).toFixed(2)}x`);
      }
    }
  }
  console.log(`load average at the end: ${load()}`);
})().catch((e) => { console.error(e); process.exit(1); });
