// Updates whole: a second version deployed while a page of the first is open. Every load, at
// visit lengths from a blink to several seconds, is one version or the other, never a mix of
// their files; the first load after the deploy is the new one; a page left open on the title
// shows "Update ready", which reloads into the new version. And an update fetches only the
// files that changed.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { launch, close, Game, sleep, dist, root } = require('./browser.js');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain' };
let work, versions, server, browser, url;
let current = null;
const requests = [];  // [version folder, path] of every request, in order

// A second version: the same build with one file changed (handhold.js gains a comment), laid
// out by build-web.sh's own function, so only that file, the page and the version change.
function secondVersion() {
  const build = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-v2-'));
  const names = JSON.parse(/const files = (\{[^}]*\})/.exec(fs.readFileSync(path.join(dist, 'index.html'), 'utf8'))[1]);
  for (const [name, served] of Object.entries(names)) {
    if (name === 'page.js') continue;
    fs.copyFileSync(path.join(dist, served), path.join(build, name));
  }
  fs.appendFileSync(path.join(build, 'handhold.js'), '\n// the second version\n');
  execFileSync('bash', ['-c', `source "${path.join(root, 'scripts', 'build-web.sh')}" && lay_out_dist >/dev/null 2>&1`],
               { env: { ...process.env, HANDHOLD_WEB_BUILD: build } });
  return path.join(build, 'dist');
}

const versionOf = (folder) => fs.readFileSync(path.join(folder, 'version.txt'), 'utf8').trim();

before(async () => {
  work = secondVersion();
  versions = { one: dist, two: work };
  current = versions.one;
  server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(current, rel);
    requests.push([current, rel]);
    if (!file.startsWith(current + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});
after(async () => {
  if (browser) await close(browser);
  if (server) server.close();
  if (work) fs.rmSync(path.dirname(work), { recursive: true, force: true });
});

// The version a load ran (the page's own mark) and the content-named files it fetched or took
// from the worker's cache, checked against both versions' lists.
async function loadedVersion(page) {
  const seen = await page.evaluate(() => ({
    version: handhold.version,
    marked: document.querySelector('meta[name=handhold-version]').content,
    files: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1))
      .filter((n) => /\.[0-9a-f]{12}\./.test(n)),
  }));
  const lists = Object.fromEntries(Object.entries(versions).map(([k, folder]) => [k, fs.readdirSync(folder)]));
  const owner = Object.keys(versions).find((k) => versionOf(versions[k]) === seen.version);
  assert.ok(owner, `version ${seen.version} is neither`);
  assert.equal(seen.marked, seen.version, 'the page and its script are one version');
  for (const f of seen.files) assert.ok(lists[owner].includes(f), `${f} is not ${owner}'s`);
  return owner;
}

test('a deploy while a page is open: every load one version, the next load the new one, "Update ready" on the title', async () => {
  const context = await browser.createBrowserContext();
  const open = await Game.open(browser, url, { page: await context.newPage() });
  await open.page.waitForFunction(() => handhold.offlineReadyMs !== null, { timeout: 30000 });
  assert.equal(await loadedVersion(open.page), 'one');
  // Visits of the first version of several lengths, each then reloaded after the deploy.
  const lengths = [0, 300, 1750, 4000];
  const visits = [];
  for (const ms of lengths) {
    current = versions.one;
    const page = await context.newPage();
    await page.goto(url);
    await sleep(ms);
    current = versions.two;
    await page.reload();
    await new Game(page).waitForFirstFrame();
    visits.push([ms, await loadedVersion(page)]);
    await page.close();
  }
  assert.deepEqual(visits, lengths.map((ms) => [ms, 'two']));
  // The page open all along, on the title: shown again, it looks, and offers the update.
  await open.page.bringToFront();
  await open.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await open.page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 10000 });
  assert.equal(await loadedVersion(open.page), 'one', 'no change mid-visit');
  await Promise.all([open.page.waitForNavigation(), open.page.click('#update')]);
  await open.waitForFirstFrame();
  assert.equal(await loadedVersion(open.page), 'two');
  await context.close();
});

test('"Update ready" never shows in a climb', async () => {
  current = versions.one;
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, url + '?scene=GripPlay', { page: await context.newPage() });
  await game.waitForLevel();
  current = versions.two;
  await game.page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await game.page.waitForFunction(() => handhold.updateReady !== null, { timeout: 10000 });
  await sleep(600);  // past the page's look at the scene
  assert.equal(await game.page.evaluate(() => document.getElementById('update').hidden), true);
  await context.close();
});

test('an update fetches only the files that changed', async () => {
  current = versions.one;
  const context = await browser.createBrowserContext();
  const game = await Game.open(browser, url, { page: await context.newPage() });
  await game.page.waitForFunction(() => handhold.offlineReadyMs !== null, { timeout: 30000 });
  current = versions.two;
  requests.length = 0;
  await game.page.reload();
  await game.waitForFirstFrame();
  await game.page.waitForFunction(() => handhold.offlineReadyMs !== null, { timeout: 30000 });
  const fetched = requests.filter(([folder]) => folder === versions.two).map(([, rel]) => rel)
    .filter((rel) => /\.[0-9a-f]{12}\./.test(rel)).map((rel) => rel.replace(/\.[0-9a-f]{12}\./, '.')).sort();
  // handhold.js changed, and the page's script with the names it holds; nothing else.
  assert.deepEqual([...new Set(fetched)], ['handhold.js', 'page.js']);
  await context.close();
});
