// The day's climb in the browser and on the desktop: for a table of dates, both builds make the
// same wall (the template's bytes, by hash) on the same sub-seed and prove it by the same routes,
// and the page says how long its set-up took. The proof's frame count is compared too: with one
// maths in both builds the proof's physics runs end on the same frame (before it, 2027-01-17
// ended 15,483 against 15,484).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, root } = require('./browser.js');

const nativeGame = process.env.HANDHOLD_NATIVE || path.join(root, 'build', 'handhold');
// The epoch, a leap day, today's date when this was written, and a Sunday (the longest wall).
const dates = ['2024-01-01', '2024-02-29', '2027-01-05', '2027-01-17'];
const agreed = ['dayTemplateHash', 'daySubSeed', 'dayFallback', 'dayRoutes', 'dayProofFrames'];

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

function desktopDay(date) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-day-'));
  try {
    const line = execFileSync(nativeGame, [
      '--headless', '--scene', 'DailyPlay', '--today', date, '--frames', '400', '--data-dir', dir,
    ], { encoding: 'utf8' }).trim().split('\n').pop();
    return JSON.parse(line);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const date of dates) {
  test(`${date}: the same wall and proof as the desktop's`, async () => {
    const desktop = desktopDay(date);
    assert.equal(desktop.dayReady, true, JSON.stringify(desktop));
    const game = await Game.open(browser, `${url}?scene=DailyPlay&today=${date}`);
    try {
      const page = await game.waitFor('the day set up', (r) => r.dayReady === true, 120000);
      console.log(`${date}: set-up in the page ${page.daySetupMs.toFixed(0)} ms, ` +
                  `desktop ${desktop.daySetupMs.toFixed(0)} ms; proof frames ${page.dayProofFrames} ` +
                  `(desktop ${desktop.dayProofFrames})`);
      for (const key of agreed) assert.deepEqual(page[key], desktop[key], key);
    } finally {
      await game.page.close();
    }
  });
}
