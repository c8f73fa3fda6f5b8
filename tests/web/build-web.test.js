// scripts/build-web.sh's reading of the machine's apt entries, on folders made for each case:
// the one-line and deb822 forms, with and without the URI's trailing slash, an existing
// deb-src entry, and a machine with nothing to copy.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const script = path.join(__dirname, '..', '..', 'scripts', 'build-web.sh');

// Runs one of the script's functions with /etc/apt replaced by a folder holding the files.
function run(fn, files) {
  const etc = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-apt-'));
  try {
    fs.mkdirSync(path.join(etc, 'sources.list.d'));
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(etc, name), text);
    const r = spawnSync('bash', ['-c', `source "${script}" && ${fn}`],
                        { env: { ...process.env, HANDHOLD_APT_ETC: etc }, encoding: 'utf8' });
    return { status: r.status, out: r.stdout.trim(), err: r.stderr.trim(), left: fs.readdirSync(path.join(etc, 'sources.list.d')) };
  } finally {
    fs.rmSync(etc, { recursive: true, force: true });
  }
}

const deb822 = (extra) => `Types: deb\nURIs: http://deb.example/debian\nSuites: bookworm bookworm-updates\n` +
  `Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n${extra}`;

test('the entry copied as deb-src, for each form apt takes', () => {
  const cases = [
    ['one line, trailing slash', { 'sources.list': 'deb http://deb.example/debian/ bookworm main\n' },
     'list\ndeb-src http://deb.example/debian/ bookworm main'],
    ['one line, no slash, options, two components',
     { 'sources.list': '# a comment\ndeb [arch=amd64 signed-by=/k.gpg] http://deb.example/debian bookworm main contrib\n' },
     'list\ndeb-src [arch=amd64 signed-by=/k.gpg] http://deb.example/debian bookworm main contrib'],
    ['security first, then the archive, in a .list file',
     { 'sources.list.d/mirror.list': 'deb http://security.example/debian-security bookworm-security main\n' +
                                      'deb http://deb.example/debian bookworm main\n' },
     'list\ndeb-src http://deb.example/debian bookworm main'],
    ['deb822', { 'sources.list.d/debian.sources': deb822('') },
     'sources\nTypes: deb-src\nURIs: http://deb.example/debian\nSuites: bookworm bookworm-updates\n' +
     'Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg'],
    ['deb822, a disabled stanza first',
     { 'sources.list.d/debian.sources': 'Types: deb\nURIs: http://old.example/debian\nSuites: buster\nEnabled: no\n\n' + deb822('') },
     'sources\nTypes: deb-src\nURIs: http://deb.example/debian\nSuites: bookworm bookworm-updates\n' +
     'Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg'],
    ['a commented deb-src does not count', { 'sources.list': '# deb-src http://deb.example/debian bookworm main\ndeb http://deb.example/debian bookworm main\n' },
     'list\ndeb-src http://deb.example/debian bookworm main'],
  ];
  for (const [name, files, expected] of cases) {
    const r = run('debian_source_entry', files);
    assert.equal(r.status, 0, `${name}: ${r.err}`);
    assert.equal(r.out, expected, name);
  }
});

test('an existing deb-src entry is used as it is', () => {
  for (const files of [{ 'sources.list': 'deb http://deb.example/debian bookworm main\ndeb-src http://deb.example/debian/ bookworm main\n' },
                       { 'sources.list.d/debian.sources': deb822('').replace('Types: deb', 'Types: deb deb-src') }]) {
    const r = run('debian_source_entry', files);
    assert.equal(r.out, 'present', JSON.stringify(files));
    // And nothing is added or fetched.
    const e = run('ensure_source_entries', files);
    assert.equal(e.status, 0, e.err);
    assert.deepEqual(e.left, Object.keys(files).filter((f) => f.startsWith('sources.list.d/')).map((f) => path.basename(f)));
  }
});

test('with no Debian entry to copy the script says so, stops, and leaves no list behind', () => {
  for (const files of [{}, { 'sources.list': 'deb http://security.example/debian-security bookworm-security main\n' }]) {
    const r = run('ensure_source_entries', files);
    assert.equal(r.status, 1);
    assert.match(r.err, /no Debian entry in .*sources\.list.* to copy as deb-src/);
    assert.deepEqual(r.left, []);
  }
});
