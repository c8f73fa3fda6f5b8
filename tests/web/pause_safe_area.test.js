// The browser build's pause and safe area in headless chromium: a page that is hidden pauses
// the game until Resume, and the page's safe-area insets keep the pause button inside them.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, sleep } = require('./browser.js');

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

test('a hidden page pauses the game, and only Resume goes on', async () => {
  const game = await Game.open(browser, url + '?scene=JumpPlay');
  await game.waitGameSeconds(1);
  assert.equal((await game.trace()).paused, false);
  // What switching tabs or the home button does to a page.
  await game.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await game.waitFor('the pause', async () => (await game.trace()).paused === true);
  const t = (await game.trace()).t;
  await game.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(1500);
  const still = await game.trace();
  assert.equal(still.paused, true, 'coming back does not resume by itself');
  assert.equal(still.t, t, 'game time stands still');
  await game.tapButton('Resume');
  await game.waitFor('the game going on', async () => {
    const now = await game.trace();
    return now.paused === false && now.t > t;
  });
  await game.page.close();
});

test('the page\'s safe-area insets keep the pause button inside them', async () => {
  const game = await Game.open(browser, url + '?scene=GripPlay');
  await game.waitForLevel();
  const pauseButton = async () => (await game.trace()).buttons.find((b) => b.label === 'Pause');
  const free = await pauseButton();
  assert.ok(free, 'a pause button');
  const cdp = await game.page.createCDPSession();
  // A notch of 40 CSS px at the top and a rounded corner of 12 at the right.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 40, right: 12, bottom: 20, left: 10 } });
  let moved;
  await game.waitFor('the button to move', async () => {
    moved = await pauseButton();
    return moved && moved.screen[1] < free.screen[1] - 1;
  });
  // The game's pixels are the page's at this ratio of 1; y runs up from the bottom.
  assert.ok(Math.abs(moved.screen[0] - (free.screen[0] - 12)) < 1, JSON.stringify([free, moved]));
  assert.ok(Math.abs(moved.screen[1] - (free.screen[1] - 40)) < 1, JSON.stringify([free, moved]));
  // A half turn swaps opposite insets: their sums stay, the button still follows.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 20, right: 10, bottom: 40, left: 12 } });
  let turned;
  await game.waitFor('the button to follow the swapped insets', async () => {
    turned = await pauseButton();
    return turned && turned.screen[1] > moved.screen[1] + 1;
  });
  assert.ok(Math.abs(turned.screen[0] - (free.screen[0] - 10)) < 1, JSON.stringify([free, turned]));
  assert.ok(Math.abs(turned.screen[1] - (free.screen[1] - 20)) < 1, JSON.stringify([free, turned]));
  await game.page.close();
});
