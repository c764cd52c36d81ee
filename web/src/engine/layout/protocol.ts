// The calls the page makes of the layout worker; they cross in the envelope of
// `workerRequests`, answered one at a time, in order (a PDF reports each page laid out
// before its answer).

import type { LayoutElement, LayoutOptions, PdfOptions } from './types';

export type Call =
  | { op: 'create'; fonts: { name: string; bytes: Uint8Array }[] }
  | { op: 'layout'; elements: readonly LayoutElement[]; options: LayoutOptions }
  | { op: 'paginate'; elements: readonly LayoutElement[]; options: LayoutOptions }
  | { op: 'lockPages'; elements: readonly LayoutElement[]; options: LayoutOptions }
  | { op: 'pdf'; elements: readonly LayoutElement[]; options: PdfOptions }
  | { op: 'missingScripts' }
  | { op: 'addFonts'; fonts: { name: string; bytes: Uint8Array | null }[] };
