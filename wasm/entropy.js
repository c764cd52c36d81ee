// getentropy for the modules: one call to the platform's strong random source fills the
// whole request. The Emscripten library's own version asks for one byte per call, which
// made drawing fresh element ids for a long script take a noticeable pause.
mergeInto(LibraryManager.library, {
  getentropy: function (buffer, size) {
    if (typeof crypto !== 'object' || typeof crypto.getRandomValues !== 'function') return -1;
    crypto.getRandomValues(HEAPU8.subarray(buffer, buffer + size));
    return 0;
  },
});
