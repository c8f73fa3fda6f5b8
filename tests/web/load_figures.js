// The first visit's figures on the slow-phone profile (1.6 Mbps down, 750 kbps up, 150 ms round
// trip) at CPU slow-downs of 1x, 4x and 6x, three runs each, each in a fresh browser context
// from scripts/serve-web.sh: the bytes over the wire before the first frame, the first frame
// (ms since navigation), offline play ready, and the whole visit's bytes once it is. Bytes are
// counted on the wire by a proxy in front of the server (every byte the server sent, headers
// included, whoever asked: page or worker). Not a test: it prints the figures.
//
//   node tests/web/load_figures.js [--runs 3] [--rates 1,4,6] [--gzip]
'use strict';

const net = require('node:net');
const { serveCompressed, launch, close, Game, sleep } = require('./browser.js');

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};

// A proxy that counts what the server sends, with the wall time of each piece. --gzip strips
// br from the client's Accept-Encoding, as a host that serves only gzip would answer.
function countingProxy(target, gzipOnly) {
  const sent = [];
  const server = net.createServer((client) => {
    const upstream = net.connect(target.port, target.host);
    client.on('data', (d) => {
      upstream.write(gzipOnly ? Buffer.from(d.toString('latin1').replace(/^(accept-encoding:.*)$/gim,
                                                                        (l) => l.replace(/\bbr\b,?\s*/g, '')), 'latin1') : d);
    });
    upstream.on('data', (d) => {
      sent.push([Date.now(), d.length]);
      client.write(d);
    });
    const end = () => { client.destroy(); upstream.destroy(); };
    client.on('error', end); upstream.on('error', end); client.on('close', end); upstream.on('close', end);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    bytesUntil: (t) => sent.filter(([at]) => at <= t).reduce((s, [, n]) => s + n, 0),
    reset: () => { sent.length = 0; },
    close: () => new Promise((r) => server.close(r)),
  })));
}

async function firstVisit(browser, proxy, rate) {
  proxy.reset();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const game = await Game.open(browser, proxy.url, { page, width: 412, height: 915, ratio: 1 });
  await page.waitForFunction(() => handhold.offlineReadyMs !== null, { timeout: 120000, polling: 200 });
  await sleep(500);  // anything still on its way
  const t = await page.evaluate(() => ({ origin: performance.timeOrigin, first: handhold.firstFrameMs,
                                         offline: handhold.offlineReadyMs, version: handhold.version }));
  const row = {
    before: proxy.bytesUntil(t.origin + t.first), first: t.first, offline: t.offline, total: proxy.bytesUntil(Date.now()),
  };
  await game.page.close();
  await context.close();
  return row;
}

(async () => {
  const runs = Number(arg('--runs', 3));
  const rates = arg('--rates', '1,4,6').split(',').map(Number);
  const gzip = process.argv.includes('--gzip');
  const server = await serveCompressed();
  const target = new URL(server.url);
  const proxy = await countingProxy({ host: target.hostname, port: Number(target.port) }, gzip);
  const browser = await launch();
  try {
    console.log(`first visits from serve-web.sh (${gzip ? 'gzip only' : 'brotli'}), 1.6 Mbps / 750 kbps / 150 ms:`);
    console.log('CPU  run  bytes before first frame  first frame ms  offline ready ms  first-visit bytes');
    for (const rate of rates) {
      for (let r = 0; r < runs; ++r) {
        const row = await firstVisit(browser, proxy, rate);
        console.log(`${rate}x   ${r + 1}    ${row.before}                  ${row.first.toFixed(0)}            ` +
                    `${row.offline.toFixed(0)}              ${row.total}`);
      }
    }
  } finally {
    await close(browser);
    await proxy.close();
    await server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
