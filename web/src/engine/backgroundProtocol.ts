// Messages between the page and the background worker. Each request carries a number that
// its reply repeats.

import type { PageEstimates } from './index';
import type { Element, HistoryEntry, IndexEntry, ScriptDocument } from './types';

export type Estimate = PageEstimates;

export type BackgroundCall =
  /** Reads an imported text and builds its library record under `id`, saved at `time`. */
  | { op: 'import'; name: string; text: string; id: string; time: string }
  /** The record and index entry of a save, as `saveRecord` answers them. */
  | { op: 'save'; id: string; document: ScriptDocument; time: string; stored: string | null }
  /** The status line's page estimate of a long script. */
  | { op: 'estimate'; elements: readonly Element[] };

export interface Saved {
  record: string;
  entry: IndexEntry;
}

export type Imported =
  | { ok: true; document: ScriptDocument; history: HistoryEntry[]; saved: Saved }
  | { ok: false; message: string };

export interface BackgroundRequest {
  request: number;
  call: BackgroundCall;
}

export type BackgroundReply =
  { request: number; ok: true; value: unknown } | { request: number; ok: false; error: string };
