// A climb shared from one page and watched in a fresh one: level 1's clear replay played by
// touch, Share gives the page's own address with the climb in its fragment, and a fresh page (a
// browser context of its own, with no saves) opened on that address offers Watch, plays the
// climb to its end and shows the sharer's time; a jump run (a catch, then a fall off the side)
// shared the same way is watched to the sharer's height and raced. Bad links are refused with their one line.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, loadReplay } = require('./browser.js');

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

// A page in a browser context of its own: its own storage, as another phone's.
async function freshGame(address, size = {}) {
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, address, { ...size, page: await context.newPage() });
  game.context = context;
  return game;
}

test('a climb shared from a page is watched in a fresh page to the sharer\'s time', async () => {
  const sharer = await freshGame(url + '?scene=GripPlay&level=1');
  await sharer.waitForLevel();
  await sharer.playTouches(loadReplay('lv001-clear.json'), await sharer.time());
  let report = await sharer.waitFor('the clear\'s time', (r) => r.race && r.race.steps !== null);
  assert.equal(report.outcome, 'cleared');
  const sharerSteps = report.race.steps;
  assert.equal(report.race.best, sharerSteps);
  // The panel slides in a second after the win: Share is tapped where it comes to rest.
  await sharer.waitGameSeconds(2.5);
  await sharer.tapButton('Share');
  const link = await (await sharer.page.waitForFunction(() => handhold.sharedLink)).jsonValue();
  assert.ok(link.startsWith(url + '#climb='), link);
  assert.ok(link.length - link.indexOf('#climb=') - '#climb='.length <= 2000, `${link.length} characters`);
  await sharer.context.close();

  const watcher = await freshGame(link);
  assert.equal((await watcher.report()).link, 'Level 1');
  await watcher.tapButton('Watch');
  report = await watcher.waitFor('the watched climb\'s time',
                                 (r) => r.race && r.race.role === 'watch' && r.race.steps !== null, 180000);
  assert.equal(report.race.steps, sharerSteps);
  assert.equal(report.errors, 0, watcher.console.join('\n'));
  // Watching kept nothing: the level is not cleared and no best is stored.
  assert.equal(report.race.best, null);
  assert.equal(report.CurrentLevel, 1);
  await watcher.context.close();
});

test('a jump run shared from a page is watched in a fresh page to the sharer\'s height', async (t) => {
  // The replay's own screen: a fling's pull is measured in the page's pixels.
  const screen = { width: 540, height: 1080 };
  const sharer = await freshGame(url + '?scene=JumpPlay&seed=1', screen);
  await sharer.waitForScene('JumpPlay');
  await sharer.playTouches(loadReplay('jump-catch.json'), await sharer.time());
  // Then a full pull to the right flings the climber off the wall's left side, ending the run
  // (a climber hanging on a rock climbs on): the run is played again and that height kept.
  const offTheSide = { screen: [540, 1080], samples: [{ t: 0.05, x: 270, y: 640, down: true }] };
  for (let i = 1; i <= 12; ++i) offTheSide.samples.push({ t: 0.05 + i / 60, x: 270 + 20 * i, y: 640, down: true });
  offTheSide.samples.push({ t: 0.4, x: 510, y: 640, down: false });
  let report = await sharer.report();
  for (let tries = 0; tries < 3 && report.race.millimetres === null; ++tries) {
    await sharer.playTouches(offTheSide, await sharer.time());
    report = await sharer.waitFor('the run\'s end', (r) => r.race.millimetres !== null, 15000)
      .catch(() => sharer.report());
  }
  const sharerHeight = report.race.millimetres;
  assert.ok(sharerHeight > 0, JSON.stringify(report));
  assert.equal(report.race.best, sharerHeight);
  await sharer.tapButton('Share');
  const link = await (await sharer.page.waitForFunction(() => handhold.sharedLink)).jsonValue();
  assert.ok(link.startsWith(url + '#climb='), link);
  await sharer.context.close();

  const watcher = await freshGame(link, screen);
  assert.equal((await watcher.report()).link, 'Jump');
  await watcher.tapButton('Watch');
  report = await watcher.waitFor('the watched run\'s height',
                                 (r) => r.race && r.race.role === 'watch' && r.race.millimetres !== null,
                                 240000);
  assert.equal(report.race.millimetres, sharerHeight);
  t.diagnostic(`shared and watched to ${sharerHeight} mm, link ${link.length - link.indexOf('#climb=') - 7} characters`);
  assert.equal(report.errors, 0, watcher.console.join('\n'));
  // Watching kept nothing: no best run, no best height.
  assert.equal(report.race.best, null);
  assert.equal(report.best, 0);
  await watcher.tapButton('Race it');
  report = await watcher.waitFor('the race', (r) => r.race && r.race.role === 'race', 60000);
  assert.equal(report.race.ghost, true);
  await watcher.context.close();
});

test('a bad link is refused on the title with its one line, and plays nothing', async () => {
  const cases = [
    ['#climb=AAAAAAAA', 'This climb link is damaged'],
    ['#climb=' + 'A'.repeat(40000), 'This climb link is damaged'],
    ['#climb=<script>alert(1)</script>', 'This climb link is damaged'],
  ];
  for (const [fragment, line] of cases) {
    const game = await freshGame(url + fragment);
    const report = await game.report();
    assert.equal(report.scene, 'Title');
    assert.equal(report.link, line, fragment.slice(0, 40));
    assert.ok((await game.trace()).buttons.some((b) => b.label === 'OK'));
    await game.context.close();
  }
});
