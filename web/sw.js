// Offline play. The page fills one cache with its version's files (content-named, so two
// versions' files never share a name) and then the page itself; the worker only serves it.
// The page is asked of the server first, so a load after a deploy is the new version whole;
// offline, or with no answer in 4 s, it is the cached page with its own files. The worker
// holds no version of its own, so taking over at once mixes nothing.
'use strict';
const cacheName = 'handhold';
const pageTimeoutMs = 4000;

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function cachedPage() {
  return caches.open(cacheName).then((cache) => cache.match(new URL('./', self.registration.scope).href));
}

function pageFirst(request) {
  return new Promise((resolve, reject) => {
    let settled = false;
    const fallBack = () => cachedPage().then((hit) => {
      if (hit && !settled) {
        settled = true;
        resolve(hit);
      }
      return hit;
    });
    const timer = setTimeout(fallBack, pageTimeoutMs);
    fetch(request).then((res) => {
      clearTimeout(timer);
      if (!settled) {
        settled = true;
        resolve(res);
      }
    }, () => {
      clearTimeout(timer);
      fallBack().then((hit) => { if (!hit && !settled) reject(new Error('offline, and no page kept')); });
    });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const where = new URL(request.url).pathname;
  const scope = new URL(self.registration.scope).pathname;
  // The page, whether loaded or fetched (the page checks what the server has before keeping it).
  if (request.mode === 'navigate' || where === scope || where === scope + 'index.html') {
    event.respondWith(pageFirst(request));
    return;
  }
  // The page asks the server itself whether a newer version is out.
  if (where === scope + 'version.txt') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
