// Messages between the page and the layout worker. Every request carries an id that its
// reply repeats; the worker answers requests one at a time, in order.

import type { LayoutElement, LayoutOptions, PdfOptions } from './types';

export type Request =
  | { id: number; op: 'create'; fonts: [Uint8Array, Uint8Array, Uint8Array] }
  | { id: number; op: 'layout'; elements: readonly LayoutElement[]; options: LayoutOptions }
  | { id: number; op: 'paginate'; elements: readonly LayoutElement[]; options: LayoutOptions }
  | { id: number; op: 'pdf'; elements: readonly LayoutElement[]; options: PdfOptions }
  | { id: number; op: 'missingScripts' }
  | { id: number; op: 'addFonts'; fonts: { name: string; bytes: Uint8Array | null }[] };

/** A request without its id, as the page's side composes it. */
export type Call = Request extends infer R ? (R extends Request ? Omit<R, 'id'> : never) : never;

export type Reply =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; error: string }
  /** Sent while a PDF is made, before its answer: the page just laid out. */
  | { id: number; progress: number };
