// Keeps the page's own files, so that a reload without the network still
// shows the dialog. The build writes kBuild (a hash of the page's files)
// and kFiles (every file of the page, relative to this one) in here, so a
// new build is a new worker: it keeps its own build's files under its own
// name and drops the caches of the builds before it.
//
// Online, every request goes to the network as without a worker; only when
// that fails does the kept copy answer. Only this origin's GET requests are
// answered, and only this build's files are kept: nothing of another origin
// is ever stored.
"use strict";

const kBuild = "@PELORA_WEB_BUILD@";
const kFiles = [@PELORA_WEB_FILES@];
const kPrefix = "pelora-";
const kCache = kPrefix + kBuild;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // From the server, not from the HTTP cache, so the files are this build's.
    await cache.addAll(["./", ...kFiles].map((file) => new Request(file, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      return await fetch(request);
    } catch (offline) {
      const cache = await caches.open(kCache);
      const kept = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
      if (kept) return kept;
      throw offline;
    }
  })());
});
