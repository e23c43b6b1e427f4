// Loads the game: pinbounce.js with its pinbounce.wasm and pinbounce.data beside it. The
// module draws on #canvas; the page shows a line of status until the first frame, and
// window.pinbounce.status() tells how the game is going (frames, scene, the tap-to-play
// overlay, the tutorial's marks on the canvas).
(function () {
  'use strict';
  var statusLine = document.getElementById('status');
  var canvas = document.getElementById('canvas');

  function say(text) {
    statusLine.textContent = text;
    statusLine.className = text ? '' : 'gone';
  }

  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    say('The graphics were lost; reload the page.');
  });

  window.pinbounce = {
    ready: false,
    firstFrameMs: null,
    status: function () {
      if (!window.pinbounce.ready) return { open: false, loading: true };
      return JSON.parse(Module.UTF8ToString(Module._pinbounce_status()));
    },
    measure: function () {
      if (!window.pinbounce.ready) return null;
      return JSON.parse(Module.UTF8ToString(Module._pinbounce_measure()));
    },
  };

  function watchFirstFrame() {
    var s = window.pinbounce.status();
    if (s.open && s.frames > 0) {
      // performance.now() counts from the navigation's start.
      window.pinbounce.firstFrameMs = performance.now();
      console.log('page: first frame ' + Math.round(window.pinbounce.firstFrameMs) +
                  ' ms after navigation');
      say('');
      return;
    }
    if (s.open === false && !s.loading) {
      say('This browser cannot show the game (no WebGL).');
      return;
    }
    requestAnimationFrame(watchFirstFrame);
  }

  // The game's font (its texts' characters of the CJK font), loaded while the module loads;
  // the game starts once it is there, or failed (the canvas then draws its own sans-serif).
  var font = typeof FontFace === 'function'
    ? new FontFace('Pinbounce CJK', 'url(pinbounce-cjk.ttf)').load().then(function (face) {
        document.fonts.add(face);
      }, function (e) {
        console.warn('page: the font pinbounce-cjk.ttf could not be loaded (' + e + ')');
      })
    : Promise.resolve();

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      Module.addRunDependency('font');
      font.then(function () { Module.removeRunDependency('font'); });
    }],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      window.pinbounce.ready = true;
      requestAnimationFrame(watchFirstFrame);
    },
    onAbort: function (what) {
      say('The game stopped: ' + what);
    },
    setStatus: function (text) {
      if (text) say(text);
    },
  };

  var script = document.createElement('script');
  script.src = 'pinbounce.js';
  script.async = true;
  script.onerror = function () { say('The game could not be loaded.'); };
  document.body.appendChild(script);
})();
