// The call boundary of the layout WebAssembly module. Text goes in as NUL-terminated
// UTF-8; every answer is a block the module allocated: a 32-bit little-endian byte
// count, then the bytes (JSON text or the PDF file), freed here once copied out.

import type { LayoutEntryPoints } from '../../../../build/generated/engine/layoutEntryPoints';
import type { LockedPages } from '../types';
import { type ModuleHeap, putBytes, withText } from '../wasmHeap';
import type { LayoutElement, LayoutOptions, LayoutResult, Pagination, PdfOptions } from './types';

/**
 * The part of the Emscripten module instance this boundary uses: the allocator, and the
 * entry points as the module declares them (written by the build from their declaration).
 */
export interface LayoutModule extends LayoutEntryPoints, ModuleHeap {
  /** Told each script page's number as a PDF lays it out. */
  onPdfPage?: (page: number) => void;
}

/** The answer of a call whose text needs fonts the engine has not been given yet. */
export interface FontsWanted {
  fontsWanted: string[];
}

/** One engine inside the module; calls run synchronously. */
export interface LayoutInstance {
  layout(elements: readonly LayoutElement[], options?: LayoutOptions): LayoutResult | FontsWanted;
  paginate(elements: readonly LayoutElement[], options?: LayoutOptions): Pagination | FontsWanted;
  /** The locked pages that keep the current page breaks. */
  lockPages(elements: readonly LayoutElement[], options?: LayoutOptions): LockedPages | FontsWanted;
  /** `onPage` is told each script page's number as it is laid out, before the file is done. */
  pdf(
    elements: readonly LayoutElement[],
    options?: PdfOptions,
    onPage?: (page: number) => void,
  ): Uint8Array | FontsWanted;
  missingScripts(): string[];
  /** A font file the engine asked for; null when it cannot be had (its script stays boxes). */
  addFont(fileName: string, bytes: Uint8Array | null): void;
  destroy(): void;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function take(module: LayoutModule, block: number): Uint8Array {
  if (block === 0) throw new Error('layout: out of memory');
  const heap = module.HEAPU8;
  const size =
    (heap[block] | (heap[block + 1] << 8) | (heap[block + 2] << 16) | (heap[block + 3] << 24)) >>>
    0;
  const bytes = heap.slice(block + 4, block + 4 + size);
  module._free(block);
  return bytes;
}

/** Makes an engine from the font files it is made with (FONT_KEYS), by file name. */
export function createInstance(
  module: LayoutModule,
  fonts: readonly { name: string; bytes: Uint8Array }[],
): LayoutInstance {
  // Each file as its name, a NUL, its size (32-bit little-endian) and its bytes, one block.
  const names = fonts.map(({ name }) => encoder.encode(name));
  const size = fonts.reduce((sum, { bytes }, i) => sum + names[i].length + 5 + bytes.length, 0);
  const pointer = module._malloc(size);
  let reply: { engine?: number; error?: string };
  try {
    const heap = module.HEAPU8;
    let at = pointer;
    fonts.forEach(({ bytes }, i) => {
      heap.set(names[i], at);
      at += names[i].length;
      heap[at++] = 0;
      new DataView(heap.buffer, at, 4).setUint32(0, bytes.length, true);
      at += 4;
      heap.set(bytes, at);
      at += bytes.length;
    });
    reply = JSON.parse(
      decoder.decode(take(module, module._fennel_layout_create(pointer, size))),
    ) as typeof reply;
  } finally {
    module._free(pointer);
  }
  if (reply.engine === undefined) throw new Error(reply.error ?? 'could not create the engine');
  const engine = reply.engine;
  // An empty answer means the text needs fonts first; the module names them.
  const call = (
    entry: (engine: number, elements: number, options: number) => number,
    elements: readonly LayoutElement[],
    options: object,
  ): Uint8Array | FontsWanted =>
    withText(module, [JSON.stringify(elements), JSON.stringify(options)], ([e, o]) => {
      const bytes = take(module, entry.call(module, engine, e, o));
      if (bytes.length > 0) return bytes;
      const wanted = take(module, module._fennel_layout_fonts_wanted(engine));
      return { fontsWanted: JSON.parse(decoder.decode(wanted)) as string[] };
    });
  const json = <T>(answer: Uint8Array | FontsWanted): T | FontsWanted =>
    answer instanceof Uint8Array ? (JSON.parse(decoder.decode(answer)) as T) : answer;
  return {
    layout: (elements, options = {}) =>
      json<LayoutResult>(call(module._fennel_layout_layout, elements, options)),
    paginate: (elements, options = {}) =>
      json<Pagination>(call(module._fennel_layout_paginate, elements, options)),
    lockPages: (elements, options = {}) =>
      json<LockedPages>(call(module._fennel_layout_lock_pages, elements, options)),
    pdf: (elements, options = {}, onPage) => {
      module.onPdfPage = onPage;
      try {
        return call(module._fennel_layout_pdf, elements, options);
      } finally {
        module.onPdfPage = undefined;
      }
    },
    missingScripts: () =>
      JSON.parse(
        decoder.decode(take(module, module._fennel_layout_missing_scripts(engine))),
      ) as string[],
    addFont: (fileName, bytes) =>
      withText(module, [fileName], ([name]) => {
        const pointer = bytes === null || bytes.length === 0 ? 0 : putBytes(module, bytes);
        try {
          module._fennel_layout_add_font(engine, name, pointer, pointer === 0 ? 0 : bytes!.length);
        } finally {
          if (pointer !== 0) module._free(pointer);
        }
      }),
    destroy: () => module._fennel_layout_destroy(engine),
  };
}
