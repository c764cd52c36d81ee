// The calls the page makes of the spelling worker; they cross in the envelope of
// `workerRequests`, answered one at a time, in order.

import type { ElementInput } from '../types';

export type Call =
  | {
      op: 'check';
      elements: readonly ElementInput[];
      exempt: readonly string[];
      english: string;
    }
  | { op: 'suggest'; dictionary: string; word: string };
