// Moving bytes and text into a WebAssembly module's memory, for the modules whose entry points
// take addresses (the layout and spelling modules).

/** What every module built with malloc exported gives for it. */
export interface ModuleHeap {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
}

const encoder = new TextEncoder();

/** A copy of `bytes` in the module's memory; the caller frees it. */
export function putBytes(module: ModuleHeap, bytes: Uint8Array): number {
  const pointer = module._malloc(Math.max(1, bytes.length));
  // HEAPU8 is re-read after every allocation: growing memory replaces the view.
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

/**
 * `text` as NUL-terminated UTF-8, encoded straight into the module's memory (an element list is
 * hundreds of kilobytes, sent after every pause in typing); the caller frees it.
 */
export function putText(module: ModuleHeap, text: string): number {
  const room = text.length * 3 + 1; // UTF-16 code unit to UTF-8: at most 3 bytes
  const pointer = module._malloc(room);
  const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + room));
  module.HEAPU8[pointer + written] = 0;
  return pointer;
}

/** Runs `run` with each text put into the module's memory, freeing them after. */
export function withText<T>(
  module: ModuleHeap,
  texts: string[],
  run: (pointers: number[]) => T,
): T {
  const pointers = texts.map((text) => putText(module, text));
  try {
    return run(pointers);
  } finally {
    for (const pointer of pointers) module._free(pointer);
  }
}
