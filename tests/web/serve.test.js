// scripts/serve-web.sh on a small folder of its own: only regular files inside it (its
// precompressed siblings too), the codings a client takes (q=0 refuses one), bad paths
// answered with 400, validators and caching, its time limits from both sides, and the
// loopback address unless --lan.
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const script = path.join(__dirname, '..', '..', 'scripts', 'serve-web.sh');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let dir, outside, server;

function start(args) {
  const child = spawn(script, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error(`serve-web.sh exited with ${code}: ${out}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /on http:\/\/([\d.]+):(\d+)\//.exec(out);
      if (!m) return;
      child.removeAllListeners('exit');
      resolve({ host: m[1], port: Number(m[2]), close: () => new Promise((done) => { child.once('exit', done); child.kill(); }) });
    });
  });
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-serve-'));
  outside = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-outside-'));
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'outside');
  const put = (name, text) => fs.writeFileSync(path.join(dir, name), text);
  put('index.html', 'index');
  put('page.js', 'plain page');
  put('page.js.br', 'brotli page');
  put('page.js.gz', 'gzip page');
  // A precompressed sibling that links out of the folder, beside a plain file that is fine.
  put('data.js', 'plain data');
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'data.js.gz'));
  // A file that links out, one that links in, a folder, a pipe.
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'out.txt'));
  fs.symlinkSync(path.join(dir, 'index.html'), path.join(dir, 'in.html'));
  fs.mkdirSync(path.join(dir, 'folder'));
  fs.writeFileSync(path.join(dir, 'folder', 'inner.txt'), 'inner');
  require('node:child_process').execFileSync('mkfifo', [path.join(dir, 'pipe.txt')]);
  put('handhold.0123456789ab.wasm', 'named by content');
  put('big.bin', Buffer.alloc(4 << 20, 7));
  server = await start(['0', dir]);
});

after(async () => {
  if (server) await server.close();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(outside, { recursive: true, force: true });
});

// One raw request (the target sent as written); resolves to { status, headers, body }.
function request(target, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, server.host);
    let data = Buffer.alloc(0);
    socket.on('error', reject);
    socket.on('data', (d) => {
      data = Buffer.concat([data, d]);
      const end = data.indexOf('\r\n\r\n');
      if (end < 0) return;
      const [line, ...lines] = data.subarray(0, end).toString('latin1').split('\r\n');
      const h = Object.fromEntries(lines.map((l) => [l.slice(0, l.indexOf(':')).toLowerCase(), l.slice(l.indexOf(':') + 1).trim()]));
      const length = Number(h['content-length'] || 0);
      const body = data.subarray(end + 4);
      if (method === 'HEAD' || body.length >= length) {
        socket.destroy();
        resolve({ status: Number(line.split(' ')[1]), headers: h, body: body.subarray(0, length).toString() });
      }
    });
    const extra = Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('');
    socket.write(`${method} ${target} HTTP/1.1\r\nHost: x\r\n${extra}\r\n`);
  });
}

test('only regular files inside the folder, precompressed siblings included', async () => {
  const cases = [
    ['/', {}, 200, 'index'],
    ['/in.html', {}, 200, 'index'],
    ['/folder/inner.txt', {}, 200, 'inner'],
    ['/out.txt', {}, 404, ''],
    ['/folder', {}, 404, ''],
    ['/pipe.txt', {}, 404, ''],
    ['/missing.js', {}, 404, ''],
    // The sibling links out: the plain file instead, never the outside one.
    ['/data.js', { 'Accept-Encoding': 'gzip' }, 200, 'plain data'],
  ];
  for (const [target, headers, status, body] of cases) {
    const r = await request(target, headers);
    assert.equal(r.status, status, target);
    assert.equal(r.body, body, target);
  }
});

test('the coding is one the client takes, q=0 refusing it', async () => {
  const cases = [
    ['br, gzip', 'br', 'brotli page'],
    ['gzip, br', 'br', 'brotli page'],
    ['br;q=0, gzip', 'gzip', 'gzip page'],
    ['br; q=0.0, gzip;q=0.5', 'gzip', 'gzip page'],
    ['br;q=0.001', 'br', 'brotli page'],
    ['BR;Q=0, gzip;q=0', undefined, 'plain page'],
    ['gzip;q=0', undefined, 'plain page'],
    ['identity', undefined, 'plain page'],
    ['', undefined, 'plain page'],
  ];
  for (const [accept, coding, body] of cases) {
    const r = await request('/page.js', accept ? { 'Accept-Encoding': accept } : {});
    assert.equal(r.status, 200, accept);
    assert.equal(r.headers['content-encoding'], coding, accept);
    assert.equal(r.body, body, accept);
  }
});

test('a bad path is answered with 400, and the server goes on', async () => {
  for (const target of ['/index.html%00', '/index%0a.html', '/%ff', '/../index.html', '/folder/../index.html',
                        '/./index.html', 'index.html', '/a%5c..%5cindex.html']) {
    const r = await request(target);
    assert.equal(r.status, 400, target);
  }
  assert.equal((await request('/index.html')).status, 200);
});

test('validators on every file, and content-named files cached for good', async () => {
  const page = await request('/page.js', { 'Accept-Encoding': 'br' });
  const plain = await request('/page.js');
  assert.match(page.headers.etag, /^"[0-9a-f]{32}"$/);
  assert.notEqual(page.headers.etag, plain.headers.etag, 'each coding its own tag');
  assert.ok(!Number.isNaN(Date.parse(page.headers['last-modified'])));
  assert.equal(page.headers['cache-control'], 'no-cache');
  const named = await request('/handhold.0123456789ab.wasm');
  assert.equal(named.headers['cache-control'], 'public, max-age=31536000, immutable');
  const cases = [
    [{ 'If-None-Match': page.headers.etag, 'Accept-Encoding': 'br' }, 304],
    [{ 'If-None-Match': `"other", ${page.headers.etag}`, 'Accept-Encoding': 'br' }, 304],
    [{ 'If-None-Match': page.headers.etag }, 200],  // the plain copy's tag differs
    [{ 'If-None-Match': '"other"' }, 200],
    [{ 'If-Modified-Since': page.headers['last-modified'] }, 304],
    [{ 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, 200],
  ];
  for (const [headers, status] of cases) {
    const r = await request('/page.js', headers);
    assert.equal(r.status, status, JSON.stringify(headers));
    if (status === 304) assert.equal(r.body, '');
  }
});

// Whether the server has closed the socket by the given time (ms after open).
function closedBy(socket) {
  return new Promise((resolve) => socket.once('close', () => resolve(Date.now())));
}

test('headers must arrive in 10 s, an idle connection lasts 30 s, a slow download never ends early', async () => {
  // Headers sent a byte a second: still open at 9 s, closed by 11 s.
  const slowHeaders = (async () => {
    const socket = net.connect(server.port, server.host);
    socket.on('error', () => {});
    const opened = Date.now();
    const closed = closedBy(socket);
    const text = 'GET /index.html HTTP/1.1\r\nHost: x\r\nX-Slow: abcdefghijklmnopqrstuvwxyz\r\n\r\n';
    let at = null;
    for (const ch of text) {
      if (socket.destroyed) break;
      socket.write(ch);
      await Promise.race([sleep(1000), closed]);
      if (Date.now() - opened > 9000 && at === null) at = socket.destroyed ? 'closed' : 'open';
    }
    const end = await closed;
    return { at9: at, closedAfter: end - opened };
  })();
  // Idle after one answered request: still open at 28 s (a second request is answered), then
  // closed 30 s after that answer.
  const idle = (async () => {
    const socket = net.connect(server.port, server.host);
    socket.on('error', () => {});
    const closed = closedBy(socket);
    let answers = 0, answeredAt = 0;
    socket.on('data', (d) => { answers += (d.toString().match(/HTTP\/1\.1 200/g) || []).length; answeredAt = Date.now(); });
    socket.write('GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n');
    await sleep(28000);
    const openAt28 = !socket.destroyed;
    socket.write('GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n');
    const end = await closed;
    return { openAt28, answers, idleAfter: end - answeredAt };
  })();
  // 4 MiB read at about 200 kB/s: about 20 s, past both limits.
  const download = (async () => {
    const socket = net.connect(server.port, server.host);
    let bytes = 0;
    const opened = Date.now();
    socket.on('data', (d) => {
      bytes += d.length;
      socket.pause();
      setTimeout(() => socket.resume(), d.length / 200);
    });
    const closed = new Promise((resolve) => socket.on('end', resolve));
    socket.write('GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n');
    await closed;
    return { bytes, seconds: (Date.now() - opened) / 1000 };
  })();
  const [h, i, d] = await Promise.all([slowHeaders, idle, download]);
  assert.equal(h.at9, 'open');
  assert.ok(h.closedAfter >= 9900 && h.closedAfter <= 11000, `closed after ${h.closedAfter} ms`);
  assert.ok(i.openAt28);
  assert.equal(i.answers, 2);
  assert.ok(i.idleAfter >= 29900 && i.idleAfter <= 31500, `idle closed after ${i.idleAfter} ms`);
  assert.ok(d.seconds > 12, `the download took ${d.seconds} s`);
  assert.ok(d.bytes > 4 << 20, `${d.bytes} bytes`);
});

test('the loopback address by default, every address with --lan', async () => {
  assert.equal(server.host, '127.0.0.1');
  const other = Object.values(os.networkInterfaces()).flat().find((a) => a.family === 'IPv4' && !a.internal);
  if (other) {
    const refused = await new Promise((resolve) => {
      const s = net.connect(server.port, other.address);
      s.on('connect', () => { s.destroy(); resolve(false); });
      s.on('error', (e) => resolve(e.code));
    });
    assert.equal(refused, 'ECONNREFUSED', `reached on ${other.address}`);
  }
  const lan = await start(['--lan', '0', dir]);
  try {
    assert.equal(lan.host, '0.0.0.0');
  } finally {
    await lan.close();
  }
});
