// The browser build's crypto (only OpenSSL's AES, SHA and MD5 cores under the store's EVP
// calls) against Node's own OpenSSL: digests, AES-256-CBC with PKCS#7 padding on each side of
// the block edges, input fed in two pieces, and damaged padding refused.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const cache = process.env.HANDHOLD_WEB_CACHE || path.join(os.homedir(), '.cache', 'handhold-web');
let dir, program;
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-crypto-'));
  program = path.join(dir, 'check.js');
  execFileSync('emcc', ['-O1', '-sENVIRONMENT=node', '-sWASM_ASYNC_COMPILATION=0', `-I${cache}/prefix/include`, path.join(__dirname, 'crypto_check.c'),
                        `${cache}/prefix/lib/libhandhold-crypto.a`, '-o', program], { stdio: 'inherit' });
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (args) => execFileSync('node', [program, ...args], { encoding: 'utf8' }).trim().split('\n');
const bytes = (n, from = 0) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 37 + from) & 255));

test('MD5, SHA-1 and SHA-256 equal OpenSSL\'s, the published ones among them', () => {
  const inputs = [Buffer.alloc(0), Buffer.from('abc'), bytes(55), bytes(56), bytes(63), bytes(64), bytes(65), bytes(1000)];
  const args = [], expected = [];
  for (const md of ['md5', 'sha1', 'sha256']) {
    for (const input of inputs) {
      args.push('digest', md, input.toString('hex'));
      expected.push(crypto.createHash(md).update(input).digest('hex'));
    }
  }
  assert.deepEqual(run(args), expected);
  assert.equal(expected[1], '900150983cd24fb0d6963f7d28e17f72');
  assert.equal(expected[inputs.length * 2 + 1], 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
});

test('AES-256-CBC with padding equals OpenSSL\'s both ways, whole or in two pieces', () => {
  const key = bytes(32, 5), iv = bytes(16, 9);
  const args = [], expected = [];
  for (const n of [0, 1, 15, 16, 17, 31, 32, 33, 100]) {
    const plain = bytes(n, n);
    const c = crypto.createCipheriv('aes-256-cbc', key, iv);
    const sealed = Buffer.concat([c.update(plain), c.final()]);
    for (const split of [0, Math.floor(n / 2), n]) {
      args.push('encrypt', key.toString('hex'), iv.toString('hex'), plain.toString('hex'), String(split));
      expected.push(sealed.toString('hex'));
      const cut = Math.min(split, sealed.length);
      args.push('decrypt', key.toString('hex'), iv.toString('hex'), sealed.toString('hex'), String(cut));
      expected.push(plain.toString('hex'));
    }
  }
  assert.deepEqual(run(args), expected);
});

test('AES-256-CBC matches the published test vector and refuses damaged padding', () => {
  // SP 800-38A, F.2.5: the first block.
  const key = '603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4';
  const iv = '000102030405060708090a0b0c0d0e0f';
  const [sealed] = run(['encrypt', key, iv, '6bc1bee22e409f96e93d7e117393172a', '16']);
  assert.equal(sealed.slice(0, 32), 'f58c4c04d6e5f1ba779eabfb5f7bfbd6');
  // The last byte of the padding block changed; a wrong key; a length not of whole blocks.
  const damaged = sealed.slice(0, 62) + (sealed.slice(62) === '00' ? '01' : '00');
  assert.deepEqual(run(['decrypt', key, iv, damaged, '0',
                        'decrypt', '00'.repeat(32), iv, sealed, '0',
                        'decrypt', key, iv, sealed.slice(0, 40), '0']),
                   ['refused', 'refused', 'refused']);
});
