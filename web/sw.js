// The service worker: the whole site in one cache, so the game starts with no network after
// the first load. The build writes the cache's name and the list of files below from the
// site's content, so every new build has a new name: the browser sees a changed sw.js,
// installs it (caching the new files), and on activation the old caches are deleted.
//
// Every file comes from the cache first. remote-config.json, the remote values, comes from
// the network first; without a network it is the last copy fetched, or none.
'use strict';

const CACHE = 'pinbounce-@PINBOUNCE_CACHE_VERSION@';
const FILES = [@PINBOUNCE_CACHE_FILES@];
const REMOTE_CONFIG = 'remote-config.json';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the browser's HTTP cache, so the files are this build's.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('pinbounce-')) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function networkFirst(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (e) {
    const cached = await cache.match(request, { ignoreSearch: true });
    return cached || new Response('', { status: 404, statusText: 'offline' });
  }
}

async function cacheFirst(request) {
  const cached = await caches.match(request, { cacheName: CACHE, ignoreSearch: true });
  return cached || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (url.pathname === scope.pathname + REMOTE_CONFIG) {
    event.respondWith(networkFirst(request));
    return;
  }
  event.respondWith(cacheFirst(request));
});
