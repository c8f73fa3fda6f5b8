// The page around the game: checks for WebGL 2, fetches the game while showing every byte of
// it on the loading bar, keeps the saves in IndexedDB, starts the sound on the first touch,
// times frames, and registers the service worker that lets the game play offline.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  const boot = window.handholdBoot;
  // The folder the game keeps its files in; its contents live in IndexedDB (storage.js).
  const dataDir = '/data';
  // Bytes of each file the first frame waits for, and this version's name (build-web.sh
  // writes them in).
  const sizes = @SIZES@;
  const version = '@VERSION@';
  // The most frames whose times the page keeps: a long session must not grow the heap.
  const keptFrames = 1000;

  function showProblem(text) {
    message.textContent = text;
    document.getElementById('bar').hidden = true;
    cover.hidden = false;
  }

  // What tests and the curious can read: when the first frame was drawn and when the version
  // was ready to play offline (ms since navigation), the CPU time of the last frames in
  // milliseconds and the count of all, the loading bar's values with their times, how the
  // saves stand in IndexedDB, the sound's state and the sounds' fetches, whether a newer
  // version is ready.
  let storeQueued = false;  // saves written in this frame, stored once it ends
  const handhold = window.handhold = {
    version,
    firstFrameMs: null,
    offlineReadyMs: null,
    frameMs: [],
    frames: 0,
    bar: [],
    savesLoaded: false,
    get savesPending() { return handholdStorage.state.pending + (storeQueued ? 1 : 0); },
    get savesStored() { return handholdStorage.state.written; },
    get savesProblem() { return handholdStorage.state.problem; },
    soundsLoaded: false,
    soundFetches: 0,
    audio: { kind: null, resumedBy: null, state: null },
    updateReady: null,
    ended: false,
    // The last climb link Share made.
    sharedLink: null,
    // The closing line as it reads now. The game prints it on the console when a run ends
    // (?frames=N), and the page when it is put away.
    report() { return JSON.parse(Module.ccall('handhold_report', 'string')); },
    // The trace line of the last frame: scene, buttons with their screen centres, scene state.
    trace() { return JSON.parse(Module.ccall('handhold_trace', 'string')); },
  };

  // Loading: the three files come in parallel (index.html started them), the wasm compiled
  // while it arrives. The bar counts the bytes of all three as they come out of the response
  // (the sizes are those of the files, whatever the server compressed), so it is full only
  // once the last byte is in.
  function showProgress() {
    let got = 0, total = 0;
    for (const [name, size] of Object.entries(sizes)) {
      total += size;
      got += Math.min(size, boot.received[name] || 0);
    }
    if (!total) return;
    const percent = 100 * got / total;
    const last = handhold.bar[handhold.bar.length - 1];
    if (!last || last.percent !== percent) handhold.bar.push({ t: performance.now(), percent });
    fill.style.width = percent + '%';
  }
  boot.onBytes = showProgress;

  function failedDownload(e) {
    console.error('handhold: download failed:', e);
    if (boot.stalled) return;  // its own message, with the retry button
    showProblem('The game could not be downloaded. Check the connection and reload.');
  }

  const body = (name) => boot.responses[name].then((r) => r.body);
  const wasm = body('handhold.wasm').then((res) =>
    WebAssembly.compileStreaming ? WebAssembly.compileStreaming(res)
                                 : res.arrayBuffer().then((b) => WebAssembly.compile(b)));
  const data = body('handhold.data').then((r) => r.arrayBuffer());
  const code = body('handhold.js').then((r) => r.text());

  // Saves. The folder lives in the game's memory; storage.js loads it from IndexedDB before
  // the game starts (the load begins now, beside the downloads), and after every write the
  // page stores what changed at once, in the same task as the write, so a page closed or
  // reloaded right after a win still keeps it. The page going away (pagehide, hidden) stores
  // whatever is left. What another tab stored comes into this tab's folder as it happens.
  const stored = handholdStorage.load();
  // What was put aside (by storage.js as the saves loaded, or by the game, which names each
  // path it puts aside) and the title has not told yet: kept across sessions, so what a climb
  // put aside is told on the next title even after a reload.
  const untoldKey = 'handhold-untold-put-aside';
  function untold() {
    try {
      return JSON.parse(localStorage.getItem(untoldKey) || '[]');
    } catch {
      return [];  // no storage to remember in: told this session only
    }
  }
  let toBeTold = untold();
  function keepUntold() {
    try {
      localStorage.setItem(untoldKey, JSON.stringify(toBeTold.slice(-100)));
    } catch {
      // as above
    }
  }
  function tellPutAside(paths) {
    const fresh = paths.filter((p) => !toBeTold.includes(p));
    toBeTold.push(...fresh);
    if (fresh.length) keepUntold();
    if (toBeTold.length) notice('damaged');
  }
  // The title showed it.
  function toldDamaged() {
    if (!toBeTold.length) return;
    toBeTold = [];
    keepUntold();
  }

  function localEntries() {
    const FS = Module.FS, out = new Map();
    (function walk(path) {
      const stat = FS.stat(path);
      const dir = FS.isDir(stat.mode);
      out.set(path, { mode: stat.mode, contents: dir ? null : FS.readFile(path) });
      if (!dir) return;
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') walk(path + '/' + name);
    })(dataDir);
    out.delete(dataDir);
    return out;
  }

  function storeSaves() {
    if (!handhold.savesLoaded) return;
    try {
      handholdStorage.store(localEntries());
    } catch (e) {
      console.error('handhold: saves not stored:', e);
    }
  }

  // The game writes a win's keys one after another in one frame: stored together once the frame
  // is done, they go into one transaction, so a page closed meanwhile keeps all or none of them.
  function storeSavesAfterFrame() {
    if (storeQueued) return;
    storeQueued = true;
    queueMicrotask(() => {
      storeQueued = false;
      storeSaves();
    });
  }

  function putFile(path, mode, contents) {
    const FS = Module.FS;
    if (mode === null) {
      if (FS.analyzePath(path).exists && !FS.isDir(FS.stat(path).mode)) FS.unlink(path);
      return;
    }
    if (handholdStorage.isDir(mode)) {
      FS.mkdirTree(path);
      return;
    }
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, contents);
  }

  function loadSaves() {
    Module.addRunDependency('saves');
    stored.then((files) => {
      // Folders first: a file's folder may come after it.
      const sorted = [...files].sort(([a, x], [b, y]) => handholdStorage.isDir(y.mode) - handholdStorage.isDir(x.mode));
      for (const [path, f] of sorted) {
        try {
          putFile(path, f.mode, f.contents);
        } catch (e) {
          console.error('handhold: cannot restore', path + ':', e);
        }
      }
      if (handholdStorage.state.problem === 'refused') notice('refused');
      tellPutAside(handholdStorage.state.putAside);
      handholdStorage.follow((path, mode, contents) => {
        try {
          putFile(path, mode, contents);
        } catch (e) {
          console.error('handhold: cannot take another tab\'s', path + ':', e);
        }
      });
      handhold.savesLoaded = true;
      storeSaves();
      Module.removeRunDependency('saves');
    });
  }

  // One line on the title when saves cannot be kept or something was put aside: once a
  // session, in place of a notice at every save.
  const noticeTexts = {
    refused: 'Progress cannot be saved in this browser',
    damaged: 'Some saved progress was damaged and was put aside',
  };
  let noticeShown = null;
  function notice(kind) {
    if (noticeShown) return;
    noticeShown = noticeTexts[kind];
    document.getElementById('notice').textContent = noticeShown;
    watchTitle();
  }

  addEventListener('pagehide', () => {
    storeSaves();
    if (handhold.firstFrameMs !== null && !handhold.ended) console.log(Module.ccall('handhold_report', 'string'));
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      storeSaves();
      suspendAudio();
    } else {
      resumeAudio();
      checkForUpdate();
    }
  });

  // Sound. A phone starts audio only from the end of a gesture (touchend, pointerup, click),
  // and the game cancels touches for itself, so the listeners sit on the window, capturing,
  // ahead of any handler that cancels. The mixer feeds an AudioWorklet, or where there is
  // none a ScriptProcessorNode.
  const audio = { context: null, node: null };
  const workletCode = `
    class HandholdOut extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = []; this.offset = 0; this.queued = 0; this.asked = false;
        this.port.onmessage = (e) => { this.queue.push(e.data); this.queued += e.data.length; this.asked = false; };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.queue.length) {
          const b = this.queue[0], n = Math.min(out.length - i, b.length - this.offset);
          out.set(b.subarray(this.offset, this.offset + n), i);
          i += n; this.offset += n; this.queued -= n;
          if (this.offset === b.length) { this.queue.shift(); this.offset = 0; }
        }
        out.fill(0, i);
        if (!this.asked && this.queued < 2048) { this.asked = true; this.port.postMessage(1024); }
        return true;
      }
    }
    registerProcessor('handhold-out', HandholdOut);`;

  // n samples from the game's mixer as floats; silence when the game has no sound output.
  function mixed(n) {
    const out = new Float32Array(n);
    const at = Module._handhold_audio_mix ? Module._handhold_audio_mix(n) : 0;
    if (at) {
      const pcm = Module.HEAP16.subarray(at >> 1, (at >> 1) + n);
      for (let i = 0; i < n; ++i) out[i] = pcm[i] / 32768;
    }
    return out;
  }

  async function connectAudio(context) {
    if (context.audioWorklet) {
      const url = URL.createObjectURL(new Blob([workletCode], { type: 'text/javascript' }));
      await context.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
      const node = new AudioWorkletNode(context, 'handhold-out', { outputChannelCount: [1] });
      node.port.onmessage = (e) => {
        const samples = mixed(e.data);
        node.port.postMessage(samples, [samples.buffer]);
      };
      handhold.audio.kind = 'worklet';
      return node;
    }
    const node = context.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (e) => e.outputBuffer.getChannelData(0).set(mixed(e.outputBuffer.length));
    handhold.audio.kind = 'script-processor';
    return node;
  }

  function startAudio(event) {
    if (!Module.handholdAudioRate || handhold.audio.state === 'running') return;
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio.context = new Context({ sampleRate: Module.handholdAudioRate });
      audio.context.onstatechange = () => { handhold.audio.state = audio.context.state; };
      connectAudio(audio.context).then((node) => {
        audio.node = node;
        node.connect(audio.context.destination);
      }).catch((e) => console.warn('handhold: no sound:', e));
    }
    const type = event.type;
    audio.context.resume().then(() => {
      handhold.audio.state = audio.context.state;
      if (audio.context.state === 'running' && !handhold.audio.resumedBy) handhold.audio.resumedBy = type;
    }, () => {});
  }
  for (const type of ['touchend', 'pointerup', 'click', 'keydown']) {
    addEventListener(type, startAudio, { capture: true, passive: true });
  }
  // While the page is hidden the game is paused: a running context would mix silence for
  // nothing. Shown again, it resumes; where the phone refuses that without a gesture, the
  // next tap does (startAudio).
  function suspendAudio() {
    if (audio.context && audio.context.state === 'running') audio.context.suspend().catch(() => {});
  }
  function resumeAudio() {
    if (audio.context && audio.context.state !== 'running' && audio.context.state !== 'closed') {
      audio.context.resume().then(() => { handhold.audio.state = audio.context.state; }, () => {});
    }
  }

  // ?scene=GripPlay&level=2&fixed-delta become --scene GripPlay --level 2 --fixed-delta; the
  // page keeps ?back-to-back (frames one after another, for measuring) to itself.
  const args = [];
  const params = new URLSearchParams(location.search);
  for (const [key, value] of params) {
    if (key === 'back-to-back') continue;
    args.push('--' + key);
    if (value !== '') args.push(value);
  }
  // A shared climb comes in the address's fragment; the game reads it as a link, never as a
  // file or anything else.
  if (location.hash.includes('climb=')) args.push('--watch', location.hash);

  let frameStart = 0;
  let packageData = null;
  const Module = window.Module = {
    canvas,
    arguments: args,
    handholdBackToBack: params.has('back-to-back'),
    instantiateWasm(imports, done) {
      wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
        .catch(failedDownload);
      return {};
    },
    getPreloadedPackage(name) {
      const bytes = name.endsWith('handhold.data') ? packageData : null;
      packageData = null;
      return bytes;
    },
    preRun: [() => {
      const FS = Module.FS;
      Module.ENV.HANDHOLD_DATA_DIR = dataDir;
      FS.mkdir(dataDir);
      // Files a test or a measurement puts in place before the game starts (a replay: the
      // packed data carries none), by path.
      for (const [file, text] of Object.entries(window.handholdFiles || {})) {
        FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
        FS.writeFile(file, text);
      }
      if (window.handholdBeforeStart) window.handholdBeforeStart(Module);  // a test's own set-up
      // The game starts only once the stored files are back.
      loadSaves();
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // Called by the game.
    onFilesChanged: storeSavesAfterFrame,
    onFilePutAside: (path) => tellPutAside([path]),
    onFirstFrame() {
      handhold.firstFrameMs = performance.now();
      cover.hidden = true;
      canvas.focus();
      // In a task of their own: the sounds' fetches, the offline copy and the worker's
      // registration must not lengthen the frame that shows the game.
      setTimeout(() => {
        loadSounds();
        offlinePlay();
        checkForUpdate();
      });
    },
    onGameEnd() { handhold.ended = true; },
    // Share: the page's own address with the climb's fragment, to the share sheet where there is
    // one, else copied.
    onShareClimb(fragment) {
      const link = location.origin + location.pathname + fragment;
      handhold.sharedLink = link;
      const copy = () => navigator.clipboard?.writeText(link).catch(() => {});
      if (navigator.share) navigator.share({ title: 'handhold', url: link }).catch(copy);
      else copy();
    },
    onAbort(what) { showProblem('The game stopped: ' + what); },
    preMainLoop() {
      frameStart = performance.now();
      fitCanvas();
    },
    // The call that ends a run plays no frame (it writes the closing line): not counted.
    postMainLoop() {
      if (handhold.ended) return;
      handhold.frames++;
      handhold.frameMs.push(performance.now() - frameStart);
      if (handhold.frameMs.length > keptFrames) handhold.frameMs.shift();
    },
  };

  function runScript(text) {
    const script = document.createElement('script');
    script.textContent = text;
    document.body.appendChild(script);
  }

  Promise.all([code, data]).then(([text, bytes]) => {
    packageData = bytes;
    message.textContent = 'Starting…';
    runScript(text);
  }).catch(failedDownload);

  // The sounds arrive after the first frame; until then the game plays none. A fetch that
  // fails is tried again, 1 s later, then 2, 4, up to every 60 s.
  const soundFiles = ['handhold-sounds.js', 'handhold-sounds.data'];
  function loadSounds(wait = 1000) {
    handhold.soundFetches++;
    Promise.all(soundFiles.map((name) => fetch(boot.files[name]).then((r) => {
      if (!r.ok) throw new Error(name + ': HTTP ' + r.status);
      return r;
    }))).then(([js, bytes]) => Promise.all([js.text(), bytes.arrayBuffer()]))
      .then(([text, bytes]) => {
        const previous = Module.getPreloadedPackage;
        Module.getPreloadedPackage = (name) => (name.endsWith('handhold-sounds.data') ? bytes : null);
        runScript(text);
        Module.getPreloadedPackage = previous;
        handhold.soundsLoaded = true;
      })
      .catch((e) => {
        console.warn(`handhold: no sounds yet (trying again in ${wait / 1000} s):`, e);
        setTimeout(() => loadSounds(Math.min(2 * wait, 60000)), wait);
      });
  }

  // The canvas in whole device pixels, as many as it covers: the input library sizes it to its
  // CSS size times the pixel ratio cut down to an integer, one pixel short at some ratios (915
  // CSS pixels at 2.6 are 2379 device pixels, not 2378), which the browser would then stretch.
  // Checked before every frame, since the library sets the size again when it sees a resize.
  let cssSize = null;
  if ('ResizeObserver' in window) {
    new ResizeObserver((entries) => { cssSize = entries[entries.length - 1].contentRect; }).observe(canvas);
  }
  function fitCanvas() {
    if (!cssSize) return;
    const width = Math.round(cssSize.width * devicePixelRatio), height = Math.round(cssSize.height * devicePixelRatio);
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  }

  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    showProblem('The graphics were lost. Reload the page to play on.');
  });
  // A long press or a double tap must not open a menu or zoom.
  for (const type of ['contextmenu', 'dblclick', 'gesturestart']) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }
  // Offline play: every file of this version goes into the cache the service worker serves
  // from. The game's three files are the responses this load already received (their copies
  // kept by index.html), the rest come from the server or the browser's cache, so a first
  // visit downloads each file once. The page itself goes in last, once all it needs is there:
  // an offline load is this version whole or the one before. The worker is registered then,
  // so its start does not compete with the first download either.
  const cacheName = 'handhold';
  async function offlinePlay() {
    if (!('caches' in self) || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
    try {
      const cache = await caches.open(cacheName);
      const wanted = Object.values(boot.files).map((f) => new URL(f, location).href);
      for (const [name, response] of Object.entries(boot.responses)) {
        const { copy } = await response;
        const url = new URL(boot.files[name], location).href;
        if (!(await cache.match(url))) await cache.put(url, copy);
      }
      const others = ['manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
      for (const url of [...wanted, ...others.map((f) => new URL(f, location).href)]) {
        if (!(await cache.match(url))) await cache.add(url);
      }
      const pageUrl = new URL('./', location).href;
      const page = await fetch(pageUrl, { cache: 'force-cache' });
      if (!(await page.clone().text()).includes(version)) throw new Error('the server has moved on to another version');
      await cache.put(pageUrl, page);
      // Files of other versions go: content-named files that no version here names.
      const keep = new Set([...wanted, pageUrl, ...others.map((f) => new URL(f, location).href)]);
      for (const request of await cache.keys()) if (!keep.has(request.url)) await cache.delete(request);
      await navigator.serviceWorker.register('sw.js');
      handhold.offlineReadyMs = performance.now();
    } catch (e) {
      console.warn('handhold: no offline play:', e);
    }
  }

  // A newer version on the server: the next load takes it (the worker asks the server for the
  // page first), and while the title shows, "Update ready" reloads into it when tapped. Never
  // in a climb. Looked for after the first frame, when the page is shown again, and every
  // five minutes.
  async function checkForUpdate() {
    if (handhold.firstFrameMs === null || handhold.updateReady) return;
    try {
      const res = await fetch('version.txt', { cache: 'no-store' });
      const latest = res.ok ? (await res.text()).trim() : '';
      if (latest && latest !== version) {
        handhold.updateReady = latest;
        watchTitle();
      }
    } catch {
      // Offline: nothing newer to be had.
    }
  }
  setInterval(checkForUpdate, 5 * 60 * 1000);
  document.getElementById('update').addEventListener('click', () => location.reload());

  // The notice and "Update ready" show on the title only.
  let titleWatch = null;
  function watchTitle() {
    if (titleWatch) return;
    const look = () => {
      let onTitle = false;
      try {
        onTitle = handhold.firstFrameMs !== null && handhold.report().scene === 'Title';
        // A turned phone shows the game's note to turn it back, and nothing over it.
        onTitle = onTitle && innerWidth <= innerHeight;
      } catch {
        // not started yet
      }
      const update = document.getElementById('update'), line = document.getElementById('notice');
      update.hidden = !(onTitle && handhold.updateReady);
      line.hidden = !(onTitle && noticeShown) || !update.hidden;
      if (!line.hidden && noticeShown === noticeTexts.damaged) toldDamaged();
    };
    titleWatch = setInterval(look, 250);
    look();
  }
})();
