// The call boundary of the spelling WebAssembly module (wasm/spelling_bindings.cpp). Text
// goes in as NUL-terminated UTF-8, every answer comes back as NUL-terminated text the module
// allocated, freed here once read.

import type { ElementInput, SpellingCheck } from '../types';
import { type ModuleHeap, putBytes, withText } from '../wasmHeap';

/** The part of the Emscripten module instance this boundary uses. */
export interface SpellingModule extends ModuleHeap {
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

const decoder = new TextDecoder();

function takeText(module: SpellingModule, pointer: number): string {
  if (pointer === 0) throw new Error('spelling: out of memory');
  const heap = module.HEAPU8;
  const end = heap.indexOf(0, pointer);
  const text = decoder.decode(heap.subarray(pointer, end));
  module._free(pointer);
  return text;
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
