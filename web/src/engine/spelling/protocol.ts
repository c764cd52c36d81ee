// Messages between the page and the spelling worker. Every request carries an id that its
// reply repeats; the worker answers requests one at a time, in order.

import type { ElementInput } from '../types';

export type Request =
  | {
      id: number;
      op: 'check';
      elements: readonly ElementInput[];
      exempt: readonly string[];
      english: string;
    }
  | { id: number; op: 'suggest'; dictionary: string; word: string };

/** A request without its id, as the page's side composes it. */
export type Call = Request extends infer R ? (R extends Request ? Omit<R, 'id'> : never) : never;

export type Reply =
  { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string };
