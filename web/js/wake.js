// A screen wake lock while the show runs, where the browser offers one, so
// that a phone does not dim; the browser lets it go when the page is
// hidden, and it is taken again when the page shows while the show runs.
//
//   const wakeLock = bbstroWakeLock(navigator, document, bbstro)  -> {hold, release}
//
// bbstro.wakeLock says "held" while the lock is held, else "none".
'use strict';

function bbstroWakeLock(nav, doc, bbstro) {
  let wakeLock = null;        // the lock, 'asking' while it is asked for, or null
  function holdWake() {
    if (wakeLock || !nav.wakeLock || bbstro.state !== 'running' || doc.visibilityState !== 'visible') {
      return;
    }
    wakeLock = 'asking';
    nav.wakeLock.request('screen').then((lock) => {
      wakeLock = lock;
      bbstro.wakeLock = 'held';
      lock.addEventListener('release', () => {
        if (wakeLock === lock) {
          wakeLock = null;
          bbstro.wakeLock = 'none';
        }
      });
      if (bbstro.state !== 'running') releaseWake();
    }, () => { wakeLock = null; });
  }
  function releaseWake() {
    if (!wakeLock || wakeLock === 'asking') return;
    const lock = wakeLock;
    wakeLock = null;
    bbstro.wakeLock = 'none';
    lock.release().catch(() => {});
  }
  doc.addEventListener('visibilitychange', holdWake);
  return { hold: holdWake, release: releaseWake };
}

if (typeof module === "object") module.exports = { bbstroWakeLock };
