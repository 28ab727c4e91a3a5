// The page's service worker: after the first visit the game's files come
// from its cache, so the game opens without a network. Each build writes its
// own version below (scripts/web.sh), which makes this file differ: the
// browser then installs the new build's files beside the old ones and drops
// the old cache once the new one is complete.
'use strict';
const Version = 'dev' /*VERSION*/;
const Cache = 'skimmer-' + Version;
const Files = ['./', 'index.html', 'skimmer.js', 'skimmer.wasm', 'skimmer.data', 'manifest.webmanifest',
  'icon-32.png', 'icon-128.png', 'icon-256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('skimmer-') && n !== Cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cache first (the page's ?clock=N and the like do not matter), the
// network for anything else.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(Cache)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
