// The page's service worker: it keeps the whole site of one build in a cache
// of its own, so that the page and the installed app start with no network,
// and it serves a page only ever the files of one build. A new build is
// fetched whole, each file checked against the build's list, into a new
// cache while the old build goes on serving; it takes over only when no other
// window of the site is open (on a reload, at the next start), and the old
// cache goes then. The player's files are in the page's IndexedDB, which
// nothing here touches.
'use strict';

// Filled in when the site is built (tools/seal-web-site.py): a name from the
// hash of all the files, and each file of the site with the SHA-256 of its
// bytes.
const BUILD = '';
const SITE = {};

const PREFIX = 'quarryfall-';
const CACHE = PREFIX + BUILD;
const PAGE = 'index.html';

const hex = (buffer) => Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');

// One file of the build from the server, refused unless its bytes are this
// build's: a server half-way through an update fails the install, which is
// tried again later, instead of mixing two builds. It is asked first past
// the HTTP cache's freshness (a file unchanged costs an answer without its
// bytes), then, if the bytes are not the build's, once more in full: a
// server that dates its files to the second may call a file changed within
// the second unchanged.
const fetchChecked = async (name) => {
  for (const cache of ['no-cache', 'reload']) {
    const response = await fetch(new Request(name, { cache }));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
    if (hex(digest) === SITE[name]) return response;
  }
  throw new Error(`${name} is not the file of build ${BUILD}`);
};

// The cache is filled only once every file has come whole.
const keepBuild = async () => {
  const responses = await Promise.all(Object.keys(SITE).map(async (name) => [name, await fetchChecked(name)]));
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
};

const dropOtherBuilds = async () => {
  for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
};

self.addEventListener('install', (event) => event.waitUntil(keepBuild()));
self.addEventListener('activate', (event) => event.waitUntil(dropOtherBuilds()));

// The build waiting takes over when the one serving asks it to.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// A page that only reloads itself: what the old build answers when the new
// one has just taken over, so that the page comes again, all of it new.
const RELOAD = '<!DOCTYPE html><meta charset="utf-8"><title>Quarryfall</title><script>location.reload()</script>';

const tookOver = (worker) => new Promise((done) => {
  const check = () => { if (worker.state !== 'installed') done(); };
  worker.addEventListener('statechange', check);
  check();
  setTimeout(done, 3000);
});

// The page: a new build waiting takes over when this window is the only one
// of the site (a window still running the old build would otherwise be
// served the new one's files).
const openPage = async (event) => {
  const waiting = self.registration.waiting;
  if (waiting && (await self.clients.matchAll({ type: 'window' })).length <= 1) {
    waiting.postMessage('take over');
    await tookOver(waiting);
    return new Response(RELOAD, { headers: { 'Content-Type': 'text/html; charset=utf-8' } });
  }
  return fromCache(PAGE, event);
};

// The build is fetched whole again, once at a time, when its cache has lost
// a file (the browser or the player may clear caches).
let fetchingAgain = null;
const keepBuildAgain = () => {
  if (!fetchingAgain) fetchingAgain = keepBuild().catch(() => {}).finally(() => { fetchingAgain = null; });
  return fetchingAgain;
};

// Says so when a file of this build is neither in its cache nor on the
// server, which now has another build; the worker looks for the new one.
const UPDATING = '<!DOCTYPE html><meta charset="utf-8"><title>Quarryfall</title>' +
  '<body style="background:#000;color:#ccc;font:14px sans-serif">' +
  '<p>Quarryfall\u2019s site is being updated. Reload the page in a minute.</p>';

// A file of the build from its cache. One the cache has lost comes from the
// server, checked against the build's list like every file of the build,
// while the whole build is fetched again; a file the server no longer has
// as this build's is not served. (Only a look, never caches.open, which
// would make an empty cache under the build's name.)
const fromCache = async (name, event) => {
  const cached = await caches.match(name, { cacheName: CACHE });
  if (cached) return cached;
  event.waitUntil(keepBuildAgain());
  try {
    return await fetchChecked(name);
  } catch (error) {
    event.waitUntil(self.registration.update().catch(() => {}));
    if (name !== PAGE) return Response.error();
    return new Response(UPDATING, { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
  }
};

// The site's own files are the build's; anything else goes to the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const scope = self.registration.scope;
  const url = new URL(request.url);
  url.hash = '';
  if (request.mode === 'navigate') url.search = '';
  if (!url.href.startsWith(scope)) return;
  const name = url.href.slice(scope.length) || PAGE;
  if (request.mode === 'navigate' && name === PAGE) event.respondWith(openPage(event));
  else if (Object.hasOwn(SITE, name)) event.respondWith(fromCache(name, event));
});
