// Offline play: the game's files are kept in a cache named after this build, so a page loaded
// once plays without a network. A new build changes the name (build-web.sh stamps it), which
// installs a fresh copy and drops the old one.
'use strict';
const cacheName = 'handhold-@BUILD@';
const files = ['./', 'index.html', 'page.js', 'handhold.js', 'handhold.wasm', 'handhold.data',
               'handhold-sounds.js', 'handhold-sounds.data',
               'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('handhold-') && n !== cacheName)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, {ignoreSearch: true}))
    .then((hit) => hit || fetch(event.request)));
});
