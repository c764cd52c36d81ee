// The ES-module loader of this Emscripten release reads `__dirname` when it finds Node,
// which an ES module does not have. Nothing is loaded by path (the bytes are handed in
// as `wasmBinary`), so an empty folder is all it needs.
var __dirname = '';
