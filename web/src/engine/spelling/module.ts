// The call boundary of the spelling WebAssembly module (wasm/spelling_bindings.cpp). Text
// goes in as NUL-terminated UTF-8, every answer comes back as NUL-terminated text the module
// allocated, freed here once read.

import type { ElementInput, SpellingCheck } from '../types';

/** The part of the Emscripten module instance this boundary uses. */
export interface SpellingModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  _fennel_spell_load(
    key: number,
    aff: number,
    affSize: number,
    dic: number,
    dicSize: number,
  ): number;
  _fennel_spell_check(elements: number, exempt: number, english: number): number;
  _fennel_spell_suggest(dictionary: number, word: number): number;
}

/** A dictionary's two Hunspell files. */
export interface DictionaryFiles {
  aff: Uint8Array;
  dic: Uint8Array;
}

/** The module's calls; each runs synchronously. */
export interface SpellingInstance {
  /** False when the files are no dictionary the engine knows by that key. */
  load(dictionary: string, files: DictionaryFiles): boolean;
  check(
    elements: readonly ElementInput[],
    exempt: readonly string[],
    english: string,
  ): SpellingCheck;
  suggest(dictionary: string, word: string): string[];
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function putBytes(module: SpellingModule, bytes: Uint8Array): number {
  const pointer = module._malloc(Math.max(1, bytes.length));
  // HEAPU8 is read after the allocation: growing memory replaces the view.
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

function putText(module: SpellingModule, text: string): number {
  const room = text.length * 3 + 1; // UTF-16 code unit to UTF-8: at most 3 bytes
  const pointer = module._malloc(room);
  const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + room));
  module.HEAPU8[pointer + written] = 0;
  return pointer;
}

function takeText(module: SpellingModule, pointer: number): string {
  if (pointer === 0) throw new Error('spelling: out of memory');
  const heap = module.HEAPU8;
  const end = heap.indexOf(0, pointer);
  const text = decoder.decode(heap.subarray(pointer, end));
  module._free(pointer);
  return text;
}

function withText<T>(module: SpellingModule, texts: string[], run: (pointers: number[]) => T): T {
  const pointers = texts.map((text) => putText(module, text));
  try {
    return run(pointers);
  } finally {
    for (const pointer of pointers) module._free(pointer);
  }
}

export function createInstance(module: SpellingModule): SpellingInstance {
  return {
    load: (dictionary, { aff, dic }) =>
      withText(module, [dictionary], ([key]) => {
        const affAt = putBytes(module, aff);
        const dicAt = putBytes(module, dic);
        try {
          return module._fennel_spell_load(key!, affAt, aff.length, dicAt, dic.length) === 1;
        } finally {
          module._free(affAt);
          module._free(dicAt);
        }
      }),
    check: (elements, exempt, english) =>
      withText(
        module,
        [JSON.stringify(elements), JSON.stringify(exempt), english],
        ([e, x, en]) =>
          JSON.parse(takeText(module, module._fennel_spell_check(e!, x!, en!))) as SpellingCheck,
      ),
    suggest: (dictionary, word) =>
      withText(
        module,
        [dictionary, word],
        ([d, w]) => JSON.parse(takeText(module, module._fennel_spell_suggest(d!, w!))) as string[],
      ),
  };
}
