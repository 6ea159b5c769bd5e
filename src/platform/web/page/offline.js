// The page's side of playing offline, built into quarryfall.js after
// page.js: once the page has loaded, it hands the site to the service worker
// (sw.js), which keeps it for the next start, and asks whether a new build
// is out; when one is ready, a note says it comes with the next start.
'use strict';

(function () {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const q = Module.quarryfall;

  // A worker of a new build, once it has kept the whole build while this
  // page runs on the old one.
  const noteWhenReady = (worker) => {
    if (!worker) return;
    const check = () => {
      if (worker.state === 'installed' && navigator.serviceWorker.controller)
        q.note('A new version of Quarryfall is ready: it starts when you reload (with no other Quarryfall tab open).');
    };
    worker.addEventListener('statechange', check);
    check();
  };

  const register = async () => {
    try {
      const registration = await navigator.serviceWorker.register('sw.js');
      registration.addEventListener('updatefound', () => noteWhenReady(registration.installing));
      noteWhenReady(registration.installing || registration.waiting);
      await registration.update();
    } catch (error) {
      // Offline, or a browser that keeps no workers: the page plays on as it is.
      console.warn('Quarryfall: the page is not kept for playing offline:', error);
    }
  };

  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register);
})();
