// The calls the page makes of the layout worker; they cross in the envelope of
// `workerRequests`, answered one at a time, in order (a PDF reports each page laid out
// before its answer).

import type { ListDelta } from '../listDelta';
import type { LayoutElement, LayoutOptions, PdfOptions } from './types';

/**
 * The elements of a call, as the changes since the previous call's (the worker keeps the
 * list it was last sent): a long script is not copied into the worker at every pause.
 */
export type Elements = ListDelta<LayoutElement>;

export type Call =
  | { op: 'create'; fonts: { name: string; bytes: Uint8Array }[] }
  | { op: 'layout'; elements: Elements; options: LayoutOptions }
  | { op: 'paginate'; elements: Elements; options: LayoutOptions }
  | { op: 'lockPages'; elements: Elements; options: LayoutOptions }
  | { op: 'pdf'; elements: Elements; options: PdfOptions }
  | { op: 'missingScripts' }
  | { op: 'addFonts'; fonts: { name: string; bytes: Uint8Array | null }[] };
