// The page around the game: checks for WebGL 2, shows the download, keeps the saves in
// IndexedDB, times frames, and registers the service worker that lets the game play offline.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  // The folder the game keeps its files in; its contents live in IndexedDB.
  const dataDir = '/data';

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
  // each frame's CPU time in milliseconds, and how the saves stand in IndexedDB.
  const handhold = window.handhold = {
    firstFrameMs: null,
    frameMs: [],
    savesLoaded: false,
    savesPending: false,
    savesStored: 0,
    ended: false,
    // The closing line as it reads now. The game prints it on the console when a run ends
    // (?frames=N), and the page when it is put away.
    report() { return JSON.parse(Module.ccall('handhold_report', 'string')); },
    // The trace line of the last frame: scene, buttons with their screen centres, scene state.
    trace() { return JSON.parse(Module.ccall('handhold_trace', 'string')); },
  };

  // Saves: after each write the data folder goes to IndexedDB, one sync at a time; a write
  // during a sync is picked up by one more.
  let syncAgain = false;
  function syncSaves() {
    if (handhold.savesPending) { syncAgain = true; return; }
    handhold.savesPending = true;
    Module.FS.syncfs(false, (err) => {
      if (err) console.error('handhold: saves not stored:', err);
      handhold.savesPending = false;
      if (!err) handhold.savesStored++;
      if (syncAgain) { syncAgain = false; syncSaves(); }
    });
  }

  // ?scene=GripPlay&level=2&fixed-delta become --scene GripPlay --level 2 --fixed-delta.
  const args = [];
  for (const [key, value] of new URLSearchParams(location.search)) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  }

  let frameStart = 0;
  const Module = window.Module = {
    canvas,
    arguments: args,
    preRun: [() => {
      const FS = Module.FS;
      Module.ENV.HANDHOLD_DATA_DIR = dataDir;
      FS.mkdir(dataDir);
      FS.mount(FS.filesystems.IDBFS, {}, dataDir);
      // The game starts only once the stored files are back.
      Module.addRunDependency('saves');
      FS.syncfs(true, (err) => {
        if (err) console.error('handhold: saves not loaded:', err);
        handhold.savesLoaded = true;
        Module.removeRunDependency('saves');
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m) fill.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))) + '%';
    },
    // Called by the game.
    onFilesChanged: syncSaves,
    onFirstFrame() {
      handhold.firstFrameMs = performance.now();
      cover.hidden = true;
      canvas.focus();
    },
    onGameEnd() { handhold.ended = true; },
    onAbort(what) { showProblem('The game stopped: ' + what); },
    preMainLoop() { frameStart = performance.now(); },
    postMainLoop() { handhold.frameMs.push(performance.now() - frameStart); },
  };

  addEventListener('pagehide', () => {
    if (handhold.firstFrameMs !== null && !handhold.ended) console.log(Module.ccall('handhold_report', 'string'));
  });
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    showProblem('The graphics were lost. Reload the page to play on.');
  });
  // A long press or a double tap must not open a menu or zoom.
  for (const type of ['contextmenu', 'dblclick', 'gesturestart']) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }

  const script = document.createElement('script');
  script.src = 'handhold.js';
  script.onerror = () => showProblem('The game could not be downloaded. Check the connection and reload.');
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('handhold: no offline play:', e));
  }
})();
