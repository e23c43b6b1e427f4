// The runtime's calls into the page (--js-library): the browser's storage, the event lines,
// the page's language and the vibration. page.js sets up `globalThis.pinbounce` first.
mergeInto(LibraryManager.library, {
  // Where the preference snapshots live: the browser's localStorage, or, where there is none
  // (node, a browser that refuses it), a map in the page's memory.
  $pbStorage: function () {
    try {
      if (typeof localStorage !== 'undefined' && localStorage) return localStorage;
    } catch (e) {
      // A browser that refuses storage to this page throws here.
    }
    return null;
  },
  $pbCopyOut__deps: ['malloc'],
  $pbCopyOut: function (text) {
    if (text === null || text === undefined) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  pb_storage_is_browsers__deps: ['$pbStorage'],
  pb_storage_is_browsers: function () {
    return pbStorage() ? 1 : 0;
  },
  pb_storage_read__deps: ['$pbStorage', '$pbCopyOut'],
  pb_storage_read: function (name) {
    var key = UTF8ToString(name);
    var storage = pbStorage();
    var text;
    try {
      text = storage ? storage.getItem(key) : globalThis.pinbounce.memoryStorage.get(key);
    } catch (e) {
      text = null;
    }
    return pbCopyOut(text === undefined ? null : text);
  },
  // 1 when the text landed whole, 0 when the storage refused it (full, or not allowed).
  pb_storage_write__deps: ['$pbStorage'],
  pb_storage_write: function (name, text) {
    var key = UTF8ToString(name);
    var value = UTF8ToString(text);
    var storage = pbStorage();
    try {
      if (storage) storage.setItem(key, value);
      else globalThis.pinbounce.memoryStorage.set(key, value);
      return 1;
    } catch (e) {
      return 0;
    }
  },
  // The stored names that begin with `prefix`, sorted, as a JSON array.
  pb_storage_names__deps: ['$pbStorage', '$pbCopyOut'],
  pb_storage_names: function (prefix) {
    var start = UTF8ToString(prefix);
    var storage = pbStorage();
    var names = [];
    try {
      if (storage) {
        for (var i = 0; i < storage.length; ++i) names.push(storage.key(i));
      } else {
        globalThis.pinbounce.memoryStorage.forEach(function (value, key) {
          names.push(key);
        });
      }
    } catch (e) {
      names = [];
    }
    names = names.filter(function (n) {
      return n !== null && n.lastIndexOf(start, 0) === 0;
    });
    names.sort();
    return pbCopyOut(JSON.stringify(names));
  },

  pb_page_take_prefs: function (json) {
    globalThis.pinbounce.reply = UTF8ToString(json);
  },

  // The browser's console (not under node, where the tests' output stays quiet) and the
  // page's buffer that pinbounce.events() reads.
  pb_page_event_line: function (line) {
    var text = UTF8ToString(line);
    globalThis.pinbounce.eventLines.push(text);
    if (typeof window !== 'undefined' && typeof console !== 'undefined') console.log(text);
  },

  pb_page_remote_config__deps: ['$pbCopyOut'],
  pb_page_remote_config: function () {
    var text = globalThis.pinbounce.remoteConfigText;
    return pbCopyOut(typeof text === 'string' ? text : null);
  },

  pb_page_language__deps: ['$pbCopyOut'],
  pb_page_language: function () {
    var language = typeof navigator !== 'undefined' && navigator ? navigator.language : null;
    return pbCopyOut(typeof language === 'string' ? language : null);
  },
  // The decimal separator of the number format of `language`; empty when it has none, and
  // null when the browser does not know the language.
  pb_page_decimal_separator__deps: ['$pbCopyOut'],
  pb_page_decimal_separator: function (language) {
    try {
      var parts = new Intl.NumberFormat(UTF8ToString(language)).formatToParts(1.5);
      for (var i = 0; i < parts.length; ++i) {
        if (parts[i].type === 'decimal') return pbCopyOut(parts[i].value);
      }
      return pbCopyOut('');
    } catch (e) {
      return 0;
    }
  },

  pb_page_vibrate: function (milliseconds) {
    try {
      if (typeof navigator !== 'undefined' && navigator && typeof navigator.vibrate === 'function') {
        navigator.vibrate(milliseconds);
      }
    } catch (e) {
      // A browser may refuse vibration (no user gesture yet); the pulse is still counted.
    }
  },
});
