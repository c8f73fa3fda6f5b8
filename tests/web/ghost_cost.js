// Not a test: the ghost's cost per frame in the page. A shipped replay played headless in the
// page, back to back, without and with the ghost of that same climb (--ghost), in fresh browser
// contexts; prints the median and p99 frame CPU time of each, warm loads pooled. Level 1's clear
// by default; --replay jump-to-top.json plays the jump climb (on the wall of seed 1).
//
//   node tests/web/ghost_cost.js GHOST_FILE [--runs N] [--replay FILE]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { serve, launch, close, Game, root } = require('./browser.js');

const arg = (name, otherwise) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : otherwise;
};

const replayFile = arg('--replay', 'lv001-clear.json');
const jump = replayFile.startsWith('jump-');
const scene = jump ? 'scene=JumpPlay&seed=1' : 'scene=GripPlay&level=1';

async function frames(browser, url, ghost, runs) {
  const replay = fs.readFileSync(path.join(root, 'assets', 'replays', replayFile), 'utf8');
  const all = [];
  for (let r = 0; r < runs; ++r) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const game = new Game(page);
    await page.evaluateOnNewDocument((text, g) => {
      window.handholdFiles = { '/tmp/replay.json': text, '/tmp/ghost.txt': g };
    }, replay, fs.readFileSync(process.argv[2], 'utf8'));
    for (let load = 0; load < 3; ++load) {
      game.console.length = 0;
      await page.goto(url + `?headless&back-to-back&${scene}&replay=/tmp/replay.json` +
                      (ghost ? '&ghost=/tmp/ghost.txt' : ''));
      await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 600000, polling: 100 });
      const closing = JSON.parse(game.console.filter((l) => l.startsWith('{"scene"')).pop());
      if ((!jump && closing.outcome !== 'cleared') || closing.race.ghost !== ghost)
        throw new Error('unexpected run: ' + JSON.stringify(closing));
      if (load > 0) all.push(...await page.evaluate(() => handhold.frameMs));
    }
    await context.close();
  }
  all.sort((a, b) => a - b);
  const at = (p) => all[Math.min(all.length - 1, Math.floor(p * all.length))];
  return { frames: all.length, median: at(0.5), p99: at(0.99) };
}

(async () => {
  const server = await serve();
  const browser = await launch();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const runs = Number(arg('--runs', 3));
  try {
    for (const ghost of [false, true]) {
      const f = await frames(browser, url, ghost, runs);
      console.log(`page, headless, back to back, ${ghost ? 'with' : 'without'} the ghost: ` +
                  `${f.frames} frames, median ${f.median.toFixed(3)} ms, p99 ${f.p99.toFixed(3)} ms`);
    }
  } finally {
    await close(browser);
    server.close();
  }
})();
