// The saves' storage: the files folder kept in IndexedDB through its public interface, one
// record per file or folder ({timestamp, mode, contents}, keyed by path, the layout earlier
// builds wrote, so their saves still load). It repairs what it can: a database without its
// store gets the store back, a record that is no file is moved aside. One tab writes at a
// time (the platform's lock), and each tab tells the others what it stored, so a tab's own
// copy of the folder never lags another tab's clear.
'use strict';

// eslint-disable-next-line no-unused-vars
const handholdStorage = (() => {
  const dbName = '/data';
  const storeName = 'FILE_DATA';
  const fileMode = 0o100644, dirMode = 0o40755;
  const isDir = (mode) => (mode & 0o170000) === 0o40000;
  const isFile = (mode) => (mode & 0o170000) === 0o100000;

  let db = null;
  // path -> the bytes (or null for a folder) IndexedDB holds as far as this tab knows.
  const stored = new Map();
  // 'refused' (no IndexedDB to write to), 'damaged' (something was put aside), or null; and
  // the paths of what was put aside.
  const state = { problem: null, putAside: [], pending: 0, written: 0, failures: 0 };
  const channel = 'BroadcastChannel' in self ? new BroadcastChannel('handhold-saves') : null;

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

  // Opens the database with its store, making the store when it is missing (a fresh
  // database, or one remade without it).
  async function connect() {
    let opened = await openAt(undefined);
    if (!opened.objectStoreNames.contains(storeName)) {
      const version = opened.version + 1;
      opened.close();
      opened = await openAt(version);
    }
    // Another tab or a test deleting or upgrading the database: let it, and open again
    // on the next write.
    opened.onversionchange = () => {
      opened.close();
      if (db === opened) db = null;
    };
    opened.onclose = () => { if (db === opened) db = null; };
    return opened;
  }

  function openAt(version) {
    const open = version === undefined ? indexedDB.open(dbName) : indexedDB.open(dbName, version);
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains(storeName)) open.result.createObjectStore(storeName);
    };
    return request(open);
  }

  // A record a file or folder can be made from; anything else is garbage.
  function usable(key, value) {
    if (typeof key !== 'string' || !key.startsWith(dbName + '/') || !value || typeof value !== 'object') return false;
    if (typeof value.mode !== 'number') return false;
    if (isDir(value.mode)) return true;
    return isFile(value.mode) && value.contents instanceof Uint8Array;
  }

  function asideName(key, taken) {
    let n = 1;
    while (taken.has(`${key}.damaged-${n}`)) n++;
    return `${key}.damaged-${n}`;
  }

  // Reads every record; garbage is moved aside (kept whole under a name of its own) and the
  // rest is returned as path -> {mode, contents}.
  async function readAll() {
    const tx = db.transaction(storeName, 'readwrite');
    const store = tx.objectStore(storeName);
    const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    const files = new Map();
    const taken = new Set(keys.map(String));
    keys.forEach((key, i) => {
      const value = values[i];
      if (usable(key, value)) {
        files.set(key, { mode: value.mode, contents: isDir(value.mode) ? null : value.contents });
        return;
      }
      const name = asideName(typeof key === 'string' && key.startsWith(dbName + '/') ? key : `${dbName}/unreadable`, taken);
      taken.add(name);
      store.delete(key);
      store.put({ timestamp: new Date(), mode: fileMode, contents: new Uint8Array(0), original: value }, name);
      files.set(name, { mode: fileMode, contents: new Uint8Array(0) });
      state.problem = state.problem || 'damaged';
      state.putAside.push(name);
      console.warn(`handhold: a stored record at ${String(key)} was no file; moved aside to ${name}`);
    });
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
    for (const [path, f] of files) stored.set(path, f.contents);
    return files;
  }

  // What IndexedDB holds, once, before the game starts: path -> {mode, contents}. Storage
  // refused (a private mode, blocked storage) leaves the map empty and the problem said.
  async function load() {
    try {
      db = await connect();
      return await readAll();
    } catch (e) {
      console.error('handhold: saves cannot be kept:', e);
      db = null;
      state.problem = 'refused';
      return new Map();
    }
  }

  const same = (a, b) => a === b || (a && b && a.length === b.length && a.every((x, i) => x === b[i]));

  // Stores what differs from what IndexedDB holds: entries is path -> {mode, contents} of the
  // folder as the game left it. Put into IndexedDB in the same task (the transaction is
  // made now), so a page closed right after a win keeps it; under the cross-tab lock when
  // the browser has one.
  function store(entries) {
    const puts = [...entries].filter(([path, f]) => !stored.has(path) || !same(stored.get(path), f.contents));
    const gone = [...stored.keys()].filter((path) => !entries.has(path));
    if (!puts.length && !gone.length) return;
    if (state.problem === 'refused' && !db) return;
    for (const [path, f] of puts) stored.set(path, f.contents);
    for (const path of gone) stored.delete(path);
    state.pending++;
    const write = () => writeOnce(puts, gone).catch(async () => {
      // The store deleted, the database remade or closed: open it again, put everything.
      db = null;
      db = await connect();
      await writeOnce([...entries], gone);
    }).then(() => {
      state.written++;
      if (channel) channel.postMessage({ puts: puts.map(([p, f]) => [p, f.mode, f.contents]), gone });
    }, (e) => {
      state.failures++;
      console.error('handhold: saves not stored:', e);
      for (const [path] of puts) stored.delete(path);  // the next store writes them again
      if (!db) state.problem = 'refused';
    }).finally(() => { state.pending--; });
    if (navigator.locks) navigator.locks.request('handhold-saves', write);
    else write();
  }

  function writeOnce(puts, gone) {
    if (!db) return Promise.reject(new Error('no database'));
    const tx = db.transaction(storeName, 'readwrite');
    const objects = tx.objectStore(storeName);
    for (const [path, f] of puts) {
      const record = { timestamp: new Date(), mode: f.mode };
      if (f.contents) record.contents = f.contents;
      objects.put(record, path);
    }
    for (const path of gone) objects.delete(path);
    return new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = tx.onabort = () => reject(tx.error);
    });
  }

  // Another tab stored these: they are what IndexedDB holds now. apply(path, mode, contents)
  // (contents null: removed) puts them into this tab's folder.
  function follow(apply) {
    if (!channel) return;
    channel.onmessage = ({ data }) => {
      for (const [path, mode, contents] of data.puts) {
        stored.set(path, contents);
        apply(path, mode, contents);
      }
      for (const path of data.gone) {
        stored.delete(path);
        apply(path, null, null);
      }
    };
  }

  return { load, store, follow, state, fileMode, dirMode, isDir };
})();
