// Keeps the game playable offline: the page and everything it loads are put
// in a cache named after this build on install; a newer build's worker
// brings its own cache and removes the older ones once it takes over.
// (The build writes the version and the file list in.)
const VERSION = "__VERSION__";
const SHELL = __SHELL__;
const CACHE = "dalgona-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SHELL)).then(() => self.skipWaiting()));
  // Where the browser can, the hashed files come straight from the cache,
  // without starting this worker (a repeat visit waits for no script).
  if (event.addRoutes) {
    const rules = SHELL.filter((u) => hashed.test(u)).map((u) => ({
      condition: { urlPattern: new URLPattern({ pathname: new URL(u, self.registration.scope).pathname }) },
      source: "cache",
    }));
    event.waitUntil(event.addRoutes(rules).catch((e) => console.log("dalgona: worker routes refused: " + e)));
  }
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("dalgona-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Names with a content hash never change: the cache answers them. The page
// and the other small files come from the network while there is one (so a
// new build shows), and from the cache without.
const hashed = /\.[0-9a-f]{12}\.[a-z]+$/;

async function fromCacheFirst(request) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) cache.put(request, response.clone());
  return response;
}

async function fromNetworkFirst(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) cache.put(request, response.clone());
    return response;
  } catch (offline) {
    const hit = await cache.match(request, { ignoreSearch: true }) ||
                (request.mode === "navigate" ? await cache.match("./") : undefined);
    if (hit) return hit;
    throw offline;
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(hashed.test(new URL(request.url).pathname) ? fromCacheFirst(request) : fromNetworkFirst(request));
});
