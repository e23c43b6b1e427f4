// Runs before the game's module starts (--pre-js): the page's side of the runtime, as
// `window.pinbounce` in a browser and `globalThis.pinbounce` under node.
//
//   pinbounce.events()  the service events recorded so far, one JSON text each
//   pinbounce.prefs()   the running game's preference store as an object of its values
//                       (null before the game has opened it)
//   pinbounce.flush()   writes the store's pending changes to the browser's storage now
//   pinbounce.audio()   the states of the game's audio contexts ("suspended", "running"), none
//                       before the sound has opened its device
//
// In a browser it also fetches remote-config.json from beside the page before the game starts
// (the remote values; without it every value takes its default) and flushes the store when
// the page is hidden or closed.
(function () {
  var ns = (globalThis.pinbounce = globalThis.pinbounce || {});
  ns.eventLines = ns.eventLines || [];
  ns.memoryStorage = ns.memoryStorage || new Map();
  if (!('remoteConfigText' in ns)) ns.remoteConfigText = null;
  ns.events = function () {
    return ns.eventLines.slice();
  };
  ns.prefs = function () {
    if (typeof Module === 'undefined' || !Module['_pb_web_prefs_json']) return null;
    ns.reply = null;
    Module['_pb_web_prefs_json']();
    var text = ns.reply;
    ns.reply = null;
    return text === null ? null : JSON.parse(text).values;
  };
  ns.audio = function () {
    if (typeof AL === 'undefined' || !AL.contexts) return [];
    var states = [];
    for (var id in AL.contexts)
      if (AL.contexts[id] && AL.contexts[id].audioCtx) states.push(AL.contexts[id].audioCtx.state);
    return states;
  };
  ns.flush = function () {
    if (typeof Module !== 'undefined' && Module['_pb_web_flush_prefs']) Module['_pb_web_flush_prefs']();
  };

  if (typeof window === 'undefined' || typeof document === 'undefined') return;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') ns.flush();
  });
  window.addEventListener('pagehide', ns.flush);
  // The browser starts sound only after a gesture: a touch, click or key resumes the game's
  // audio contexts (OpenAL's) while they are still suspended.
  var resumeAudio = function () {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var context = AL.contexts[id];
      if (context && context.audioCtx && context.audioCtx.state === 'suspended')
        context.audioCtx.resume();
    }
  };
  ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  });

  if (typeof fetch !== 'function' || ns.remoteConfigText !== null) return;
  var before = Module['preRun'] ? [].concat(Module['preRun']) : [];
  Module['preRun'] = before.concat(function () {
    addRunDependency('pinbounce-remote-config');
    fetch('remote-config.json', { cache: 'no-cache' })
      .then(function (response) {
        return response.ok ? response.text() : null;
      })
      .catch(function () {
        return null;
      })
      .then(function (text) {
        ns.remoteConfigText = text;
        removeRunDependency('pinbounce-remote-config');
      });
  });
})();
