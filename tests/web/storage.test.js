// The saves when the browser's storage is refused, damaged or lost: the title says so at once
// (one line, once), the game plays on, and the page's storage repairs what it can: a
// database without its store gets it back, a store deleted mid-session is made again, garbage
// records and damaged key files are put aside and the rest kept. And two tabs: each one's
// clear is kept, one writer at a time.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launch, close, Game, root } = require('./browser.js');

// The desktop's save tool, which reads the browser's key files as they are.
const saveTool = path.join(path.dirname(process.env.HANDHOLD_NATIVE || path.join(root, 'build', 'handhold')), 'handhold-save');
const clearReplay = fs.readFileSync(path.join(root, 'assets', 'replays', 'lv001-clear.json'), 'utf8');
const refused = 'Progress cannot be saved in this browser';
const damaged = 'Some saved progress was damaged and was put aside';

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

async function freshPage(setUp) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // Upright: a window wider than tall shows the note asking to turn the phone over the title.
  await page.setViewport({ width: 600, height: 800 });
  await page.evaluateOnNewDocument((text) => { window.handholdFiles = { '/tmp/lv001-clear.json': text }; }, clearReplay);
  if (setUp) await page.evaluateOnNewDocument(setUp);
  return { context, page, game: new Game(page) };
}

// Level 1 won by its replay, played headless by the game in the page; then back on the title.
async function winLevelOne(game) {
  await game.page.goto(url + '?headless&back-to-back&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json');
  await game.page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 60000 });
  await game.page.waitForFunction(() => handhold.savesPending === 0);
}

// The stored progress as a level reads it.
async function progress(game) {
  await game.page.goto(url + '?scene=GripPlay');
  await game.waitForFirstFrame();
  return game.waitForLevel();
}

async function title(game) {
  await game.page.goto(url);
  await game.waitForFirstFrame();
  return game.waitForScene('Title');
}

// The notice line as shown: its text when visible, else null.
function noticeShown(page) {
  return page.evaluate(() => {
    const n = document.getElementById('notice');
    return n.hidden || getComputedStyle(n).display === 'none' ? null : n.textContent;
  });
}

async function waitNotice(page, text) {
  await page.waitForFunction((t) => {
    const n = document.getElementById('notice');
    return !n.hidden && n.textContent === t;
  }, { timeout: 10000 }, text);
}

// Runs in the page: a request to the database, as a promise.
const idb = {
  open: (version) => new Promise((resolve, reject) => {
    const r = version ? indexedDB.open('/data', version) : indexedDB.open('/data');
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  }),
};

test('storage refused: the title says so at once, the game plays and wins', async () => {
  for (const [how, setUp] of [
    ['open throws', () => {
      IDBFactory.prototype.open = function () { throw new DOMException('The operation is insecure.', 'SecurityError'); };
    }],
    ['open fails', () => {
      IDBFactory.prototype.open = function () {
        const r = { result: undefined, error: new DOMException('refused', 'SecurityError') };
        setTimeout(() => r.onerror && r.onerror());
        return r;
      };
    }],
  ]) {
    const { context, page, game } = await freshPage(setUp);
    await title(game);
    await waitNotice(page, refused);
    await winLevelOne(game);
    const closing = JSON.parse(game.console.filter((l) => l.startsWith('{"scene"')).pop());
    assert.equal(closing.outcome, 'cleared', how);
    // No notice at every save in its place: the game's own save notice never shows.
    assert.ok(!game.console.some((l) => /could not be saved/.test(l)), how);
    await context.close();
  }
});

test('a database without its store, or a store deleted mid-session, is made again and the win kept', async () => {
  // Remade without its store before the page opens.
  {
    const { context, page, game } = await freshPage();
    await page.goto(url + 'icon.svg');
    await page.evaluate(async () => {
      const db = await new Promise((resolve, reject) => {
        const r = indexedDB.open('/data', 30);
        r.onupgradeneeded = () => r.result.createObjectStore('OTHER');
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
      db.close();
    });
    await winLevelOne(game);
    assert.equal((await progress(game)).CurrentLevel, 2);
    await title(game);
    assert.equal(await noticeShown(page), null);
    await context.close();
  }
  // Deleted while the page has it open.
  {
    const { context, page, game } = await freshPage();
    await page.goto(url + '?headless&back-to-back&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json&frames=1');
    await page.waitForFunction(() => window.handhold && handhold.ended && handhold.savesLoaded);
    await page.evaluate(async (open) => {
      const current = await (eval(open))();
      const version = current.version;
      current.close();
      await new Promise((resolve, reject) => {
        const r = indexedDB.open('/data', version + 1);
        r.onupgradeneeded = () => r.result.deleteObjectStore('FILE_DATA');
        r.onsuccess = () => { r.result.close(); resolve(); };
        r.onerror = () => reject(r.error);
      });
    }, idb.open.toString());
    await winLevelOne(game);
    assert.equal((await progress(game)).CurrentLevel, 2);
    await context.close();
  }
});

test('garbage records and damaged key files are put aside, the rest kept, and the title says so', async () => {
  const { context, page, game } = await freshPage();
  await winLevelOne(game);
  // Garbage beside the good key files: records no file can be made from.
  await page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('/data');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const tx = db.transaction('FILE_DATA', 'readwrite');
    const store = tx.objectStore('FILE_DATA');
    store.put('a string', '/data/serialize_data/junk-string');
    store.put({ mode: 0o100644, contents: 'not bytes' }, '/data/serialize_data/junk-contents');
    store.put({ contents: new Uint8Array([1]) }, '/data/serialize_data/junk-mode');
    store.put(42, 7);
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
  });
  await title(game);
  await waitNotice(page, damaged);
  await page.waitForFunction(() => handhold.savesPending === 0);
  assert.equal((await progress(game)).CurrentLevel, 2, 'the good key files kept');
  const keys = await page.evaluate(async () => {
    const db = await new Promise((resolve) => { const r = indexedDB.open('/data'); r.onsuccess = () => resolve(r.result); });
    const all = await new Promise((resolve) => {
      const r = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
      r.onsuccess = () => resolve(r.result);
    });
    db.close();
    return all.map(String).sort();
  });
  for (const name of ['junk-string', 'junk-contents', 'junk-mode']) {
    assert.ok(keys.includes(`/data/serialize_data/${name}.damaged-1`), keys.join(' '));
    assert.ok(!keys.includes(`/data/serialize_data/${name}`), keys.join(' '));
  }
  assert.ok(keys.includes('/data/unreadable.damaged-1'), keys.join(' '));

  // Shown once: the next title says nothing.
  await title(game);
  await game.waitGameSeconds(0.5);
  assert.equal(await noticeShown(page), null);
  await context.close();

  // A folder where a key file belongs, put aside by the game when a climb writes the key: the
  // next title tells.
  const second = await freshPage();
  await winLevelOne(second.game);
  await second.page.evaluate(async () => {
    const db = await new Promise((resolve) => { const r = indexedDB.open('/data'); r.onsuccess = () => resolve(r.result); });
    const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
    const keys = await new Promise((resolve) => { const r = store.getAllKeys(); r.onsuccess = () => resolve(r.result); });
    for (const key of keys.filter((k) => /^\/data\/serialize_data\/[0-9a-f]{64}$/.test(k))) store.put({ timestamp: new Date(), mode: 0o40755 }, key);
    await new Promise((resolve) => { store.transaction.oncomplete = resolve; });
    db.close();
  });
  await winLevelOne(second.game);
  await title(second.game);
  await waitNotice(second.page, damaged);
  await second.context.close();
});

test('the notice shows once a session, on the title only', async () => {
  const { context, page, game } = await freshPage(() => {
    IDBFactory.prototype.open = function () { throw new DOMException('The operation is insecure.', 'SecurityError'); };
  });
  await title(game);
  await waitNotice(page, refused);
  await game.waitGameSeconds(1);
  await game.tapButton('Climb');
  await game.waitForLevel();
  await page.waitForFunction(() => document.getElementById('notice').hidden, { timeout: 5000 });
  await context.close();
});

test('two tabs: a clear made in the other tab meanwhile is kept', async () => {
  const context = await browser.createBrowserContext();
  // Each in a window of its own, so both are shown and both draw frames.
  const inWindow = async () => {
    const cdp = await browser.target().createCDPSession();
    const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', browserContextId: context.id, newWindow: true });
    const target = await browser.waitForTarget((t) => t._targetId === targetId);
    return target.page();
  };
  const [pa, pb] = [await inWindow(), await inWindow()];
  const replays = { '/tmp/lv001-clear.json': clearReplay,
                    '/tmp/lv002-clear.json': fs.readFileSync(path.join(root, 'assets', 'replays', 'lv002-clear.json'), 'utf8') };
  for (const page of [pa, pb]) await page.evaluateOnNewDocument((files) => { window.handholdFiles = files; }, replays);
  const [a, b] = [new Game(pa), new Game(pb)];
  // Tab B plays level 2 at the display's pace (about 8 s), its progress read at its start.
  await pb.bringToFront();
  await pb.goto(url + '?headless&scene=GripPlay&level=2&replay=/tmp/lv002-clear.json');
  await b.waitForFirstFrame();
  // Meanwhile tab A clears level 1 (frames back to back, which a tab behind keeps running).
  await pa.goto(url + '?headless&back-to-back&scene=GripPlay&level=1&replay=/tmp/lv001-clear.json');
  // Polled by timer: a tab behind draws no animation frames.
  await pa.waitForFunction(() => window.handhold && handhold.ended && handhold.savesPending === 0,
                           { timeout: 60000, polling: 100 });
  const aFirst = JSON.parse(a.console.filter((l) => l.startsWith('{"scene"')).pop());
  assert.equal(aFirst.outcome, 'cleared');
  await pb.waitForFunction(() => window.handhold && handhold.ended && handhold.savesPending === 0, { timeout: 60000 });
  const bLast = JSON.parse(b.console.filter((l) => l.startsWith('{"scene"')).pop());
  assert.equal(bLast.outcome, 'cleared');
  // Both clears stored: the key files IndexedDB holds, read by the desktop's save tool.
  const files = await pa.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('/data');
    r.onsuccess = () => {
      const out = {};
      const cursor = r.result.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) { r.result.close(); resolve(out); return; }
        const m = /^\/data\/serialize_data\/([^/]+)$/.exec(c.key);
        if (m && c.value.contents) out[m[1]] = Array.from(c.value.contents);
        c.continue();
      };
    };
  }));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-tabs-'));
  try {
    fs.mkdirSync(path.join(dir, 'serialize_data'));
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, 'serialize_data', name), Buffer.from(bytes));
    const cleared = execFileSync(saveTool, ['--data-dir', dir, 'get', 'ClearedLevels'], { encoding: 'utf8' }).trim();
    // Levels 1 and 2: bits 0 and 1.
    assert.equal(cleared, 'int32 3');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await context.close();
});
