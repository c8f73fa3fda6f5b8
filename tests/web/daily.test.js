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

// A day's link (the proof's climb of 2027-01-11, tests/data/daily/) opened in a page: the title
// offers it, Watch plays it on that day's wall, proven in the page, to the desktop's time.
const dayLinkFile = path.join(root, 'tests', 'data', 'daily', 'link-2027-01-11.txt');
const dayLink = fs.readFileSync(dayLinkFile, 'utf8').trim();

function desktopWatch(today) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-day-'));
  try {
    const line = execFileSync(nativeGame, [
      '--headless', '--scene', 'DailyPlay', '--today', today, '--watch', dayLinkFile,
      '--frames', '1200', '--data-dir', dir,
    ], { encoding: 'utf8' }).trim().split('\n').pop();
    return JSON.parse(line);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('a link of a day is watched on that day\'s wall in the page to the desktop\'s time', async () => {
  const desktop = desktopWatch('2027-01-12');
  assert.equal(desktop.race.role, 'watch', JSON.stringify(desktop));
  assert.ok(desktop.race.steps > 0, JSON.stringify(desktop.race));
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, `${url}?today=2027-01-12${dayLink}`,
                               { page: await context.newPage() });
  try {
    assert.equal((await game.report()).link, 'The climb of 11 Jan 2027');
    await game.tapButton('Watch');
    const report = await game.waitFor('the watched climb\'s time',
                                      (r) => r.race && r.race.role === 'watch' && r.race.steps !== null,
                                      180000);
    assert.equal(report.day, '2027-01-11');
    assert.equal(report.race.steps, desktop.race.steps);
    assert.equal(report.race.best, null);
    assert.equal(report.errors, 0, game.console.join('\n'));
  } finally {
    await context.close();
  }
});

// 2027-01-11 is 29 days before 2027-02-09 and 30 before 2027-02-10; one day after 2027-01-10
// and two after 2027-01-09.
test('a link of a day out of reach is refused on the title in one line', async () => {
  const cases = [
    ['2027-02-09', 'The climb of 11 Jan 2027'],
    ['2027-02-10', 'This day\'s climb is more than 30 days old'],
    ['2027-01-10', 'The climb of 11 Jan 2027'],
    ['2027-01-09', 'This day\'s climb is not out yet'],
  ];
  for (const [today, line] of cases) {
    const context = await browser.createBrowserContext();
    const game = await Game.open(browser, `${url}?today=${today}${dayLink}`,
                                 { page: await context.newPage() });
    try {
      const report = await game.report();
      assert.equal(report.scene, 'Title');
      assert.equal(report.link, line, today);
    } finally {
      await context.close();
    }
  }
});

// The same day's link as the first generator drew its wall: its touches would not replay on
// today's wall, so it is refused, though the day is in reach.
test('a link of a day on another version\'s wall is refused on the title in one line', async () => {
  const oldLink = fs.readFileSync(path.join(root, 'tests', 'data', 'daily',
                                            'link-2027-01-11-first-walls.txt'), 'utf8').trim();
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, `${url}?today=2027-01-12${oldLink}`,
                               { page: await context.newPage() });
  try {
    const report = await game.report();
    assert.equal(report.scene, 'Title');
    assert.equal(report.link, 'This climb was made by another version of the game');
  } finally {
    await context.close();
  }
});
