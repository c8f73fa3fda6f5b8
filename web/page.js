// The page around the game: checks for WebGL 2, fetches the game while showing every byte of
// it on the loading bar, keeps the saves in IndexedDB, starts the sound on the first touch,
// times frames, and registers the service worker that lets the game play offline.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  // The folder the game keeps its files in; its contents live in IndexedDB.
  const dataDir = '/data';
  const saveDir = dataDir + '/serialize_data';
  // Bytes of each file the first frame waits for (build-web.sh writes them in).
  const sizesText = '@SIZES@';
  const sizes = sizesText.startsWith('{') ? JSON.parse(sizesText) : {};

  function showProblem(text) {
    message.textContent = text;
    document.getElementById('bar').hidden = true;
    cover.hidden = false;
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    showProblem('This game draws with WebGL 2, which this browser does not offer. ' +
                'A recent Chrome, Firefox or Safari plays it.');
    return;
  }

  // What tests and the curious can read: when the first frame was drawn (ms since navigation),
  // each frame's CPU time in milliseconds, the loading bar's values with their times, how the saves stand in
  // IndexedDB, and which event started the sound.
  const handhold = window.handhold = {
    firstFrameMs: null,
    frameMs: [],
    bar: [],
    savesLoaded: false,
    savesPending: 0,
    savesStored: 0,
    soundsLoaded: false,
    audio: { kind: null, resumedBy: null, state: null },
    ended: false,
    // The last climb link Share made.
    sharedLink: null,
    // The closing line as it reads now. The game prints it on the console when a run ends
    // (?frames=N), and the page when it is put away.
    report() { return JSON.parse(Module.ccall('handhold_report', 'string')); },
    // The trace line of the last frame: scene, buttons with their screen centres, scene state.
    trace() { return JSON.parse(Module.ccall('handhold_trace', 'string')); },
  };

  // Loading: the three files come in parallel, the wasm compiled while it arrives. The bar
  // counts the bytes of all three as they come out of the response (the sizes are those of the
  // files, whatever the server compressed), so it is full only once the last byte is in.
  const received = {};
  function showProgress() {
    let got = 0, total = 0;
    for (const [name, size] of Object.entries(sizes)) {
      total += size;
      got += Math.min(size, received[name] || 0);
    }
    if (!total) return;
    const percent = 100 * got / total;
    const last = handhold.bar[handhold.bar.length - 1];
    if (!last || last.percent !== percent) handhold.bar.push({ t: performance.now(), percent });
    fill.style.width = percent + '%';
  }

  function fetchCounted(name, type) {
    return fetch(name).then((res) => {
      if (!res.ok) throw new Error(name + ': HTTP ' + res.status);
      const reader = res.body.getReader();
      received[name] = 0;
      const counted = new ReadableStream({
        async pull(controller) {
          const { done, value } = await reader.read();
          if (done) {
            controller.close();
            return;
          }
          received[name] += value.byteLength;
          showProgress();
          controller.enqueue(value);
        },
      });
      return new Response(counted, { headers: { 'Content-Type': type } });
    });
  }

  function failedDownload(e) {
    console.error('handhold: download failed:', e);
    showProblem('The game could not be downloaded. Check the connection and reload.');
  }

  const wasm = fetchCounted('handhold.wasm', 'application/wasm').then((res) =>
    WebAssembly.compileStreaming ? WebAssembly.compileStreaming(res)
                                 : res.arrayBuffer().then((b) => WebAssembly.compile(b)));
  const data = fetchCounted('handhold.data', 'application/octet-stream').then((r) => r.arrayBuffer());
  const code = fetchCounted('handhold.js', 'text/javascript').then((r) => r.text());

  // Saves. IDBFS loads the folder before the game starts; every write is then put into
  // IndexedDB at once, in the same task as the write, so a page closed or reloaded right after
  // a win still keeps it. The page going away (pagehide, hidden) stores whatever is left.
  let db = null;
  const storedAt = new Map();  // path -> mtime of what IndexedDB holds

  function localEntries() {
    const FS = Module.FS, out = new Map();
    (function walk(path) {
      const stat = FS.stat(path);
      out.set(path, stat);
      if (!FS.isDir(stat.mode)) return;
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') walk(path + '/' + name);
    })(dataDir);
    out.delete(dataDir);
    return out;
  }

  function storeSaves() {
    try {
      putSaves();
    } catch (e) {
      console.error('handhold: saves not stored:', e);
      storedAt.clear();  // the next store writes everything again
    }
  }

  function putSaves() {
    if (!db) return;
    const FS = Module.FS;
    const entries = localEntries();
    const puts = [...entries].filter(([path, stat]) => storedAt.get(path) !== stat.mtime.getTime());
    const gone = [...storedAt.keys()].filter((path) => !entries.has(path));
    if (!puts.length && !gone.length) return;
    const tx = db.transaction('FILE_DATA', 'readwrite');
    const store = tx.objectStore('FILE_DATA');
    for (const [path, stat] of puts) {
      const entry = { timestamp: stat.mtime, mode: stat.mode };
      if (FS.isFile(stat.mode)) entry.contents = FS.readFile(path);
      store.put(entry, path);
      storedAt.set(path, stat.mtime.getTime());
    }
    for (const path of gone) {
      store.delete(path);
      storedAt.delete(path);
    }
    handhold.savesPending++;
    tx.oncomplete = () => { handhold.savesPending--; handhold.savesStored++; };
    tx.onerror = tx.onabort = () => {
      handhold.savesPending--;
      console.error('handhold: saves not stored:', tx.error);
      storedAt.clear();  // the next store writes everything again
    };
  }

  // A file (or anything but a folder) where the save folder belongs keeps every save from
  // being written: it is moved aside, kept, and the game makes the folder anew.
  function clearSaveFolder() {
    const FS = Module.FS;
    const at = FS.analyzePath(saveDir);
    if (!at.exists || FS.isDir(at.object.mode)) return;
    let n = 1;
    while (FS.analyzePath(saveDir + '.damaged-' + n).exists) n++;
    FS.rename(saveDir, saveDir + '.damaged-' + n);
    console.warn(`handhold: ${saveDir} was not a folder; moved aside to serialize_data.damaged-${n}`);
  }

  function loadSaves() {
    const FS = Module.FS;
    Module.addRunDependency('saves');
    FS.syncfs(true, (err) => {
      if (err) console.error('handhold: saves not loaded:', err);
      db = FS.filesystems.IDBFS.dbs[dataDir] || null;
      for (const [path, stat] of localEntries()) storedAt.set(path, stat.mtime.getTime());
      try {
        clearSaveFolder();
      } catch (e) {
        console.error('handhold: cannot move aside', saveDir + ':', e);
      }
      storeSaves();
      handhold.savesLoaded = true;
      Module.removeRunDependency('saves');
    });
  }

  addEventListener('pagehide', () => {
    storeSaves();
    if (handhold.firstFrameMs !== null && !handhold.ended) console.log(Module.ccall('handhold_report', 'string'));
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') storeSaves();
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
      FS.mount(FS.filesystems.IDBFS, {}, dataDir);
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
    onFilesChanged: storeSaves,
    onFirstFrame() {
      handhold.firstFrameMs = performance.now();
      cover.hidden = true;
      canvas.focus();
      // In a task of their own: the sounds' fetches and the worker's registration must not
      // lengthen the frame that shows the game.
      setTimeout(() => {
        loadSounds();
        offlinePlay();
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
      if (!handhold.ended) handhold.frameMs.push(performance.now() - frameStart);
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

  // The sounds arrive after the first frame; until then the game plays none.
  function loadSounds() {
    Promise.all([fetch('handhold-sounds.js').then((r) => r.text()),
                 fetch('handhold-sounds.data').then((r) => r.arrayBuffer())])
      .then(([text, bytes]) => {
        const previous = Module.getPreloadedPackage;
        Module.getPreloadedPackage = (name) => (name.endsWith('handhold-sounds.data') ? bytes : null);
        runScript(text);
        Module.getPreloadedPackage = previous;
        handhold.soundsLoaded = true;
      })
      .catch((e) => console.warn('handhold: no sounds:', e));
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
  // The input library cancels every touch event it handles, a touchcancel too, which cannot be
  // cancelled: the browser would log each attempt.
  const preventDefault = Event.prototype.preventDefault;
  Event.prototype.preventDefault = function () {
    if (this.type === 'touchcancel' && !this.cancelable) return;
    preventDefault.call(this);
  };

  // Registered once the game shows: the worker's own copy of the files must not compete with
  // the first download.
  function offlinePlay() {
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('handhold: no offline play:', e));
    }
  }
})();
