// Keeps the files of one release of the page, so that once opened it opens
// again without a network. A release is kept whole or not at all: its files
// go into a cache of their own, which takes the place of the older
// release's only once every one of them is in it.
const RELEASE = '@RELEASE@';
const CACHE_PREFIX = 'lmx-page-';
const CACHE = CACHE_PREFIX + RELEASE;
// Relative to this worker: the page itself, then the release's own folder.
const FILES = @FILES@;
const PAGE = new URL('./', self.location).href;

async function keepRelease() {
  const cache = await caches.open(CACHE);
  try {
    // Past any HTTP cache: what the host serves now is this release.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })));
  } catch (error) {
    await caches.delete(CACHE);
    throw error;  // the older release stays in use
  }
}

async function dropOlderReleases() {
  for (const name of await caches.keys()) {
    if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
  }
  await self.clients.claim();
}

// The page from the host when it answers (a newer release shows at once),
// else the kept one.
async function page(request) {
  try {
    return await fetch(request);
  } catch (error) {
    const kept = await caches.open(CACHE).then((cache) => cache.match(PAGE));
    if (kept) return kept;
    throw error;
  }
}

// A release's files never change under their name: the kept copy is as good
// as the host's.
async function releaseFile(request) {
  const kept = await caches.match(request);
  return kept || fetch(request);
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepRelease().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(dropOlderReleases());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? page(request) : releaseFile(request));
});
