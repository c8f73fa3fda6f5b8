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

// lay_out_dist on a build folder made for the test: the game's five outputs, the packages
// stamped with the file packager's random ids.
function layOut(build, uuid) {
  fs.mkdirSync(build, { recursive: true });
  const put = (name, text) => fs.writeFileSync(path.join(build, name), text);
  put('handhold.js', `var x;loadPackage({"files":[],"remote_package_size":3,"package_uuid":"${uuid}"});`);
  put('handhold-sounds.js', `loadPackage({"files": [], "remote_package_size": 3, "package_uuid": "${uuid}"});`);
  put('handhold.wasm', 'wasm');
  put('handhold.data', 'data');
  put('handhold-sounds.data', 'sounds');
  const r = spawnSync('bash', ['-c', `source "${script}" && lay_out_dist`],
                      { env: { ...process.env, HANDHOLD_WEB_BUILD: build }, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const dist = path.join(build, 'dist');
  return Object.fromEntries(fs.readdirSync(dist).sort().map((f) => [f, fs.readFileSync(path.join(dist, f))]));
}

test('two lay-outs of the same build are byte for byte the same, whatever ids the packager drew', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'handhold-layout-'));
  try {
    const a = layOut(path.join(work, 'a'), '62b1c6b6-0021-4157-a1fd-ddeea10eb656');
    const b = layOut(path.join(work, 'b'), '9c2a8787-10fa-4709-8521-8d5424ad88cc');
    assert.deepEqual(Object.keys(a), Object.keys(b));
    for (const name of Object.keys(a)) assert.ok(a[name].equals(b[name]), name);
    // Every file a version needs named after its contents, and index.html naming them.
    const index = a['index.html'].toString();
    const files = JSON.parse(/const files = (\{[^}]*\})/.exec(index)[1]);
    assert.deepEqual(Object.keys(files).sort(), ['handhold-sounds.data', 'handhold-sounds.js', 'handhold.data',
                                                 'handhold.js', 'handhold.wasm', 'page.js']);
    for (const [name, served] of Object.entries(files)) {
      assert.match(served, /^[a-z-]+\.[0-9a-f]{12}\.[a-z]+$/, name);
      assert.ok(a[served], `${served} in dist`);
      assert.ok(a[served + '.br'] && a[served + '.gz'], `${served}'s compressed copies`);
    }
    assert.ok(!a[files['handhold.js']].toString().includes('62b1c6b6'), 'the random id replaced');
    // The notices name the runtime compiled into the wasm.
    const notices = a['THIRD_PARTY_NOTICES.txt'].toString();
    for (const lib of ['musl libc', 'libc++', 'libc++abi', 'libunwind', 'compiler-rt', 'libemmalloc.a', 'libhtml5.a']) {
      assert.ok(notices.includes(lib), lib);
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
