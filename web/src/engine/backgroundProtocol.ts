// The calls the page makes of the background worker; they cross in the envelope of
// `workerRequests`.

import type { PageEstimates } from './index';
import type { Element, HistoryEntry, IndexEntry, ScriptDocument } from './types';

export type Estimate = PageEstimates;

export type BackgroundCall =
  /** Reads an imported text and builds its library record under `scriptId`, saved at `time`. */
  | { op: 'import'; name: string; text: string; scriptId: string; time: string }
  /** The record and index entry of a save, as `saveRecord` answers them. */
  | {
      op: 'save';
      scriptId: string;
      document: ScriptDocument;
      time: string;
      stored: string | null;
    }
  /** The status line's page estimate of a long script. */
  | { op: 'estimate'; elements: readonly Element[] };

export interface Saved {
  record: string;
  entry: IndexEntry;
}

export type Imported =
  | { ok: true; document: ScriptDocument; history: HistoryEntry[]; saved: Saved }
  | { ok: false; message: string };
