// The layout engine as the page sees it: shaping, page layout and PDF, computed by the
// layout WebAssembly module in a worker, behind an asynchronous API. The module is
// loaded only when the first engine is created.

import type { LockedPages, ScriptDocument } from '../types';
import { workerRequests } from '../workerRequests';
import { listSender, sendList } from '../listDelta';
import type { FontsWanted, LayoutModule } from './module';
import type { Call, Elements } from './protocol';
import { LayoutService } from './service';
import {
  FONT_FILES,
  FONT_KEYS,
  type FontLoader,
  type LayoutElement,
  type LayoutOptions,
  type LayoutResult,
  type Pagination,
  type PdfOptions,
  type ScriptFields,
} from './types';

export * from './types';

export interface LayoutEngine {
  /** Every page with every shaped line: large for a long script. */
  layout(elements: readonly LayoutElement[], options?: LayoutOptions): Promise<LayoutResult>;
  /** The same layout reduced to where each page begins, for the editor's page marks. */
  paginate(elements: readonly LayoutElement[], options?: LayoutOptions): Promise<Pagination>;
  /** The `lockedPages` value that keeps the document's pages as they now break. */
  lockPages(document: ScriptDocument, options?: LayoutOptions): Promise<LockedPages>;
  /** The PDF file: lays out, adds the title page and writes; `onPage` hears each page laid out. */
  pdf(
    elements: readonly LayoutElement[],
    options?: PdfOptions,
    onPage?: (page: number) => void,
  ): Promise<Uint8Array>;
  /** Scripts met so far that no carried font covers, sorted. */
  missingScripts(): Promise<string[]>;
  /** Ends the worker; the engine answers nothing afterwards. */
  close(): void;
}

/** Where the engine's requests are carried out. */
export interface Channel {
  /** `onProgress` hears the progress a request reports before its answer. */
  send(call: Call, transfer: Transferable[], onProgress?: (page: number) => void): Promise<unknown>;
  close(): void;
}

/** Runs the module in a dedicated worker. */
export function workerChannel(): Channel {
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  return workerRequests<Call>(worker, {
    failed: 'layout worker failed',
    closed: 'layout engine closed',
  });
}

/** Runs the module on this thread (Node, tests): same requests, same order. */
export function inProcessChannel(loadModule: () => Promise<LayoutModule>): Channel {
  const service = new LayoutService(loadModule);
  let queue: Promise<unknown> = Promise.resolve();
  return {
    send(call, _transfer, onProgress) {
      const result = queue.then(() => service.handle(call, onProgress));
      queue = result.catch(() => undefined);
      return result;
    },
    close() {},
  };
}

function isFontsWanted(value: unknown): value is FontsWanted {
  return (
    typeof value === 'object' &&
    value !== null &&
    !(value instanceof Uint8Array) &&
    'fontsWanted' in value
  );
}

function ownBytes(bytes: ArrayBuffer | Uint8Array): Uint8Array {
  // A copy, so that handing it to the worker never detaches the loader's own buffer.
  return bytes instanceof Uint8Array ? bytes.slice() : new Uint8Array(bytes.slice(0));
}

/**
 * Loads the fonts an engine is made with through `loadFont` (FONT_KEYS: latin, Malayalam,
 * Tamil, asked for in that order and fetched together) and builds the engine. Rejects with the
 * loader's error when a font cannot be had. The engine asks `loadFont` for the fonts of other
 * scripts when a text first needs them.
 */
export async function createEngine(
  loadFont: FontLoader,
  channel: Channel = workerChannel(),
): Promise<LayoutEngine> {
  try {
    // Asked for in this order and fetched side by side, while the worker readies the module.
    const fonts = await Promise.all(
      FONT_KEYS.map(async (key) => ({
        name: FONT_FILES[key],
        bytes: ownBytes(await loadFont(FONT_FILES[key])),
      })),
    );
    await channel.send(
      { op: 'create', fonts },
      fonts.map(({ bytes }) => bytes.buffer),
    );
  } catch (error) {
    channel.close();
    throw error;
  }
  // The fonts of the other scripts are fetched only when a text first needs them: the
  // engine answers which, they are handed in (or reported unavailable, so that script
  // stays empty boxes) and the call is made again. Each font is decided once, so the
  // second answer is the result.
  // The elements cross as the changes since the last call's.
  const sent = listSender<LayoutElement>();
  const ask = (
    elements: readonly LayoutElement[],
    call: (elements: Elements) => Call,
    onProgress?: (page: number) => void,
  ): Promise<unknown> => sendList(sent, elements, (delta) => askFonts(call(delta), onProgress));
  const askFonts = async (call: Call, onProgress?: (page: number) => void): Promise<unknown> => {
    for (;;) {
      const value = await channel.send(call, [], onProgress);
      if (!isFontsWanted(value)) return value;
      const fonts = await Promise.all(
        value.fontsWanted.map(async (name) => ({
          name,
          bytes: await loadFont(name).then(ownBytes, () => null),
        })),
      );
      await channel.send(
        { op: 'addFonts', fonts },
        fonts.flatMap(({ bytes }) => (bytes === null ? [] : [bytes.buffer])),
      );
    }
  };
  return {
    layout: (elements, options = {}) =>
      ask(elements, (delta) => ({
        op: 'layout',
        elements: delta,
        options,
      })) as Promise<LayoutResult>,
    paginate: (elements, options = {}) =>
      ask(elements, (delta) => ({
        op: 'paginate',
        elements: delta,
        options,
      })) as Promise<Pagination>,
    lockPages: (document, options = {}) =>
      ask(document.elements, (delta) => ({
        op: 'lockPages',
        elements: delta,
        options: { ...options, ...scriptFields(document) },
      })) as Promise<LockedPages>,
    pdf: (elements, options = {}, onPage) =>
      ask(
        elements,
        (delta) => ({ op: 'pdf', elements: delta, options }),
        onPage,
      ) as Promise<Uint8Array>,
    missingScripts: () => channel.send({ op: 'missingScripts' }, []) as Promise<string[]>,
    close: () => channel.close(),
  };
}

/** The options a document's own fields ask of its layout and PDF: spread into the options. */
export function scriptFields(document: ScriptDocument): ScriptFields {
  const fields: ScriptFields = {};
  if (document.revisions) fields.revisionSets = document.revisions;
  if (document.sceneNumbersLocked) fields.sceneNumbersLocked = true;
  if (document.lockedPages) fields.lockedPages = document.lockedPages;
  return fields;
}

/** The application's font loader: the carried fonts from the page's own assets. */
export async function loadFontFromAssets(fileName: string): Promise<Uint8Array> {
  const { fontUrl } = await import('./fonts');
  const url = fontUrl(fileName);
  const response = url === undefined ? undefined : await fetch(url).catch(() => undefined);
  if (!response?.ok) throw new Error(`could not load ${fileName}`);
  return new Uint8Array(await response.arrayBuffer());
}

let shared: Promise<LayoutEngine> | null = null;

/**
 * The application's one engine: the first call starts loading it, callers during that
 * wait share the same creation, and a failed creation is forgotten so the next call
 * tries again.
 */
export function layoutEngine(): Promise<LayoutEngine> {
  shared ??= createEngine(loadFontFromAssets).catch((error: unknown) => {
    shared = null;
    throw error;
  });
  return shared;
}
