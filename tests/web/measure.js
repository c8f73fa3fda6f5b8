// The browser build's figures, in one run: the download size of dist/ with each file
// gzip-compressed, navigation to the first drawn frame in headless chromium, and each frame's
// CPU time over level 1's clear replay played by touch, next to the desktop's headless figure
// from its benchmark. Not a test: it prints the figures (and with --shots DIR writes the
// docs' screenshots of the title and of grip play).
//
//   node tests/web/measure.js [--bench build/bench/handhold_grip_play_bench] [--shots docs]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { serve, launch, close, Game, loadReplay, dist, sleep } = require('./browser.js');

const arg = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : null;
};

function gzippedSize() {
  let raw = 0, zipped = 0;
  for (const f of fs.readdirSync(dist)) {
    const bytes = fs.readFileSync(path.join(dist, f));
    raw += bytes.length;
    zipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, zipped };
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function desktopFrames(bench) {
  const out = execFileSync(bench, ['--benchmark_filter=BM_ReplayFrames/1/', '--benchmark_format=json'],
                           { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const b = JSON.parse(out).benchmarks[0];
  return { median: b.frame_us_median / 1000, p99: b.frame_us_p99 / 1000 };
}

(async () => {
  const size = gzippedSize();
  console.log(`dist/: ${(size.raw / 1e6).toFixed(2)} MB, ${(size.zipped / 1e6).toFixed(2)} MB with each file gzipped`);

  const shots = arg('--shots');
  const server = await serve();
  const browser = await launch();
  try {
    const url = `http://127.0.0.1:${server.address().port}/`;
    // A phone's screen at ratio 1, the size the replays were made for.
    let game = await Game.open(browser, url, { width: 540, height: 1080 });
    const first = await game.page.evaluate(() => handhold.firstFrameMs);
    console.log(`navigation to the first drawn frame: ${(first / 1000).toFixed(2)} s (fresh profile, nothing cached)`);
    if (shots) {
      await game.waitGameSeconds(0.5);
      await game.page.screenshot({ path: path.join(shots, 'screenshot-web-title.png') });
      await game.page.goto(url + '?scene=GripPlay');
      await game.waitForFirstFrame();
      await game.waitGameSeconds(2);  // the tutorial's hand on its first limb
      await game.page.screenshot({ path: path.join(shots, 'screenshot-web-grip.png') });
    }
    await game.page.close();

    // Level 1's clear replay as touches, one 1/60 s step per frame as a phone at 60 Hz plays
    // it, however slowly the software GPU draws. A smaller canvas keeps the run short; the
    // game's CPU work per frame hardly depends on the pixel count.
    game = await Game.open(browser, url + '?scene=GripPlay&fixed-delta', { width: 270, height: 540 });
    await game.waitForLevel();
    const from = await game.page.evaluate(() => handhold.frameMs.length);
    await game.playTouches(loadReplay('lv001-clear.json'), 0);
    const report = await game.waitFor('the win', (r) => r.outcome !== 'playing', 600000);
    const frames = (await game.page.evaluate((n) => handhold.frameMs.slice(n), from)).sort((a, b) => a - b);
    if (process.argv.includes('--all')) console.log(frames.map((x) => x.toFixed(1)).join(' '));
    console.log(`level 1 in the browser: ${report.outcome}, ${frames.length} frames; frame CPU time median ` +
                `${percentile(frames, 0.5).toFixed(2)} ms, p99 ${percentile(frames, 0.99).toFixed(2)} ms, ` +
                `worst ${frames[frames.length - 1].toFixed(2)} ms`);
    await game.page.close();

    // The same replay headless inside the page (the packed copy, read by the game itself): no
    // window and no drawing, so the frame is the game's own work in WebAssembly, as in the
    // desktop's headless figure.
    const page = await browser.newPage();
    const headless = new Game(page);
    await page.goto(url + '?headless&scene=GripPlay&level=1&replay=/assets/replays/lv001-clear.json');
    await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 600000 });
    const closing = JSON.parse(headless.console.filter((l) => l.startsWith('{"scene"')).pop());
    const steps = (await page.evaluate(() => handhold.frameMs)).sort((a, b) => a - b);
    console.log(`level 1 in the browser, headless: ${closing.outcome}, ${steps.length} frames; frame CPU time ` +
                `median ${percentile(steps, 0.5).toFixed(3)} ms, p99 ${percentile(steps, 0.99).toFixed(3)} ms`);
    await page.close();
  } finally {
    await close(browser);
    server.close();
  }

  const bench = arg('--bench');
  if (bench) {
    const d = desktopFrames(bench);
    console.log(`level 1 on the desktop, headless (no drawing): frame CPU time median ${d.median.toFixed(3)} ms, ` +
                `p99 ${d.p99.toFixed(3)} ms`);
  }
})().catch((e) => { console.error(e); process.exit(1); });
