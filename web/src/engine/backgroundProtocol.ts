// The calls the page makes of the background worker; they cross in the envelope of
// `workerRequests`.

import type { PageEstimates } from './index';
import type { ListDelta } from './listDelta';
import type { Element, HistoryEntry, IndexEntry, ScriptDocument } from './types';

export type Estimate = PageEstimates;

export type BackgroundCall =
  /** Reads an imported text and builds its library record under `scriptId`, saved at `time`. */
  | { op: 'import'; name: string; text: string; scriptId: string; time: string; journal: boolean }
  /**
   * The record and index entry of a save, as `saveRecord` answers them. The worker keeps the
   * elements it was last sent and the record it last built, so a save during typing sends
   * only the elements changed since the last one, and no record when the library holds the
   * one built last.
   */
  | {
      op: 'save';
      scriptId: string;
      fields: Omit<ScriptDocument, 'elements'>;
      elements: ListDelta<Element>;
      time: string;
      /** The library's record as stored; unused when `storedBuiltFor` names it. */
      stored: string | null;
      /** The version of the elements whose built record the library holds, if it does. */
      storedBuiltFor: number | null;
      /** Whether the worker keeps the record in the shared journal itself. */
      journal: boolean;
    }
  /** The status line's page estimate of a long script. */
  | { op: 'estimate'; elements: readonly Element[] }
  /** Reads a text and answers nothing, to have the module's code running at full speed. */
  | { op: 'warm'; text: string };

export interface Saved {
  record: string;
  entry: IndexEntry;
  /** The worker has kept the record in the journal. */
  journaled?: boolean;
}

export type Imported =
  | { ok: true; document: ScriptDocument; history: HistoryEntry[]; saved: Saved }
  | { ok: false; message: string };
