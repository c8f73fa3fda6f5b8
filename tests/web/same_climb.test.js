// Every shipped replay played headless by the desktop game and by the browser game in
// headless chromium, the simulation's state hash (every body's position, rotation and
// velocity) compared after every physics step: the same touches give the same climb, to the
// last bit, in both builds. A new replay under assets/replays needs its scene in sceneOf.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const util = require('node:util');
const { after, before, test } = require('node:test');
const { serve, launch, close, root } = require('./browser.js');

const nativeGame = process.env.HANDHOLD_NATIVE || path.join(root, 'build', 'handhold');
const replays = path.join(root, 'assets', 'replays');

// The scene a replay was recorded in, as command-line options.
function sceneOf(file) {
  const level = /^lv(\d{3})-/.exec(file);
  if (level) return ['--scene', 'GripPlay', '--level', String(Number(level[1]))];
  if (file === 'stretch-fall.json') return ['--scene', 'GripPlay', '--level', '1'];
  if (file.startsWith('jump-')) return ['--scene', 'JumpPlay', '--seed', '1'];
  throw new Error(`${file}: which scene does it play? Add it to sceneOf`);
}

// { closing, hashes }: the closing line and one hash per physics step.
function parseHashes(text) {
  return text.trim().split('\n').map((line, i) => {
    const [step, hash] = line.split(' ');
    assert.equal(Number(step), i + 1, `step numbers in order: ${line}`);
    return hash;
  });
}

function runNative(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-same-climb-'));
  try {
    const out = path.join(dir, 'hashes.txt');
    const line = execFileSync(nativeGame, [
      '--headless', ...sceneOf(file), '--data-dir', path.join(dir, 'data'),
      '--replay', path.join(replays, file), '--state-hashes', out,
    ], { encoding: 'utf8' }).trim().split('\n').pop();
    return { closing: JSON.parse(line), hashes: parseHashes(fs.readFileSync(out, 'utf8')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// In a fresh browser context (an empty store, as the desktop run's fresh folder), frames back
// to back, the replay and the hashes in the page's own file system.
async function runInPage(browser, url, file) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const console = [];
    page.on('console', (m) => console.push(m.text()));
    page.on('pageerror', (e) => console.push('pageerror: ' + e.message));
    const text = fs.readFileSync(path.join(replays, file), 'utf8');
    await page.evaluateOnNewDocument((t) => { window.handholdFiles = { '/tmp/replay.json': t }; }, text);
    const query = [];
    const options = sceneOf(file);
    for (let i = 0; i < options.length; i += 2) query.push(`${options[i].slice(2)}=${options[i + 1]}`);
    await page.goto(`${url}?headless&back-to-back&${query.join('&')}&replay=/tmp/replay.json` +
                    '&state-hashes=/tmp/hashes.txt');
    await page.waitForFunction(() => window.handhold && handhold.ended, { timeout: 120000 });
    const closing = console.filter((l) => l.startsWith('{"scene"'));
    assert.equal(closing.length, 1, console.join('\n'));
    const hashes = await page.evaluate(() => Module.FS.readFile('/tmp/hashes.txt', { encoding: 'utf8' }));
    return { closing: JSON.parse(closing[0]), hashes: parseHashes(hashes) };
  } finally {
    await context.close();
  }
}

// The browser's closing line, less what the page's own timing decides: a clear's check waits
// until the page has stored the win's saves, so on a busy machine a run's last frames can end
// before it; its result is then the desktop's to compare with no browser figure (race.test.js
// checks the browser's own).
function comparable(webClosing, nativeClosing) {
  const pending = webClosing.race && webClosing.race.steps === null &&
                  nativeClosing.race && nativeClosing.race.steps !== null;
  return pending ? { ...webClosing, race: nativeClosing.race } : webClosing;
}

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

test('each shipped replay hashes alike at every physics step in the desktop and the browser builds', async () => {
  const files = fs.readdirSync(replays).filter((f) => f.endsWith('.json')).sort();
  assert.ok(files.length >= 10, files.join(' '));
  const differing = [];
  for (const file of files) {
    const native = runNative(file);
    const web = await runInPage(browser, url, file);
    // A run this short would hash alike without having simulated much.
    assert.ok(native.hashes.length > 100, `${file}: ${native.hashes.length} steps`);
    const steps = Math.min(native.hashes.length, web.hashes.length);
    let first = -1;
    for (let i = 0; i < steps && first < 0; ++i) if (native.hashes[i] !== web.hashes[i]) first = i;
    if (first < 0 && native.hashes.length !== web.hashes.length) first = steps;
    console.log(`${file}: ${native.hashes.length} steps (desktop), ${web.hashes.length} (browser), ` +
                (first < 0 ? 'all equal' : `first differing step ${first + 1}`));
    if (first >= 0) differing.push(`${file} from step ${first + 1}`);
    if (!util.isDeepStrictEqual(comparable(web.closing, native.closing), native.closing)) {
      differing.push(`${file} ends ${JSON.stringify(web.closing)} in the browser, ` +
                     `${JSON.stringify(native.closing)} on the desktop`);
    }
  }
  assert.deepEqual(differing, [], 'the builds simulate apart');
});
