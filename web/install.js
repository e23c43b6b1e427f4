// Installs the service worker (sw.js beside the page), which keeps the site in the browser's
// cache so that the game starts without a network after the first load. Browsers allow service
// workers only on a secure origin (https, or localhost); elsewhere the page plays as before.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch(function (e) {
    console.warn('page: no offline play (the service worker was refused: ' + e.message + ')');
  });
})();
