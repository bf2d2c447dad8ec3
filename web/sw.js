// The offline worker: keeps one build of the game in a cache of its own, so the game starts with
// no network after the first visit. The build id comes from the files' hashes (tools/web/
// assemble.mjs writes it), so a new build installs beside the old one and takes over as soon as
// it is whole: a page that has started keeps the files it has loaded (web/page.js reloads one
// still loading), and the next start gets the new build. The old cache goes when the new one
// activates. Saved progress lives in IndexedDB, which this worker never opens.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;
const PREFIX = 'slogmire-';
const CACHE = PREFIX + BUILD;

self.addEventListener('install', (event) => {
  // All or nothing: a failed download leaves the old build in charge. Each file is checked with
  // the server, so what is cached is what it serves now, but a file the page has just loaded
  // comes from the browser's cache on a "not modified" instead of a second download.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' && req.mode === 'navigate') name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(name))
    .then((hit) => hit || fetch(req)));
});
