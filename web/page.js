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

  // What tests and the curious can read: when the first frame was drawn, each frame's CPU
  // time in milliseconds, and whether the saves have reached IndexedDB.
  const handhold = window.handhold = {
    firstFrameMs: null,
    frameMs: [],
    savesPending: 0,
    savesWritten: 0,
  };

  // Saves: every change under the data folder is written to IndexedDB, one sync at a time.
  let syncing = false, syncAgain = false;
  function syncSaves() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    handhold.savesPending = 1;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('handhold: saves not stored:', err);
      if (syncAgain) { syncAgain = false; syncSaves(); return; }
      handhold.savesPending = 0;
      handhold.savesWritten++;
    });
  }
  const inData = (path) => path === dataDir || path.startsWith(dataDir + '/');

  let frameStart = 0;
  const Module = window.Module = {
    canvas,
    preRun: [() => {
      const FS = Module.FS;
      Module.ENV.HANDHOLD_DATA_DIR = dataDir;
      FS.mkdir(dataDir);
      FS.mount(FS.filesystems.IDBFS, {}, dataDir);
      // The game starts only once the stored files are back.
      Module.addRunDependency('saves');
      FS.syncfs(true, (err) => {
        if (err) console.error('handhold: saves not loaded:', err);
        FS.trackingDelegate.onMovePath = (from, to) => { if (inData(to)) syncSaves(); };
        FS.trackingDelegate.onDeletePath = (path) => { if (inData(path)) syncSaves(); };
        FS.trackingDelegate.onWriteToFile = (path) => { if (inData(path)) syncSaves(); };
        Module.removeRunDependency('saves');
      });
    }],
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m) fill.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))) + '%';
    },
    // Called by the game after it presents its first frame.
    onFirstFrame() {
      handhold.firstFrameMs = performance.now();
      cover.hidden = true;
      canvas.focus();
    },
    preMainLoop() { frameStart = performance.now(); },
    postMainLoop() { handhold.frameMs.push(performance.now() - frameStart); },
    onAbort(what) { showProblem('The game stopped: ' + what); },
  };

  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    showProblem('The graphics were lost. Reload the page to play on.');
  });

  const script = document.createElement('script');
  script.src = 'handhold.js';
  script.onerror = () => showProblem('The game could not be downloaded. Check the connection and reload.');
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('handhold: no offline play:', e));
  }
})();
