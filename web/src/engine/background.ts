// The background worker as the page sees it: the same engine operations, answered later and
// computed off the page's thread. Where there are no workers (tests under Node) there is no
// background engine, and callers do the work themselves, as they do when a request fails.

import type {
  BackgroundCall,
  BackgroundReply,
  BackgroundRequest,
  Estimate,
  Imported,
  Saved,
} from './backgroundProtocol';
import type { Element, ScriptDocument } from './types';

export type { Estimate, Imported, Saved } from './backgroundProtocol';

export interface BackgroundEngine {
  /** Reads an imported file and builds its library record, the script's id and time given. */
  importText(name: string, text: string, id: string, time: string): Promise<Imported>;
  /** The record and index entry of a library save, as `saveRecord` answers them. */
  saveRecord(
    id: string,
    document: ScriptDocument,
    time: string,
    stored: string | null,
  ): Promise<Saved>;
  /** `pageEstimates` of the elements. */
  estimate(elements: readonly Element[]): Promise<Estimate>;
}

function startWorker(): BackgroundEngine {
  const worker = new Worker(new URL('./backgroundWorker.ts', import.meta.url), { type: 'module' });
  const waiting = new Map<
    number,
    { resolve: (value: unknown) => void; reject: (e: Error) => void }
  >();
  let next = 1;
  worker.onmessage = (event: MessageEvent<BackgroundReply>) => {
    const reply = event.data;
    const entry = waiting.get(reply.request);
    if (!entry) return;
    waiting.delete(reply.request);
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(new Error(reply.error));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    const error = new Error(event.message || 'background worker failed');
    for (const { reject } of waiting.values()) reject(error);
    waiting.clear();
  };
  const send = (call: BackgroundCall): Promise<unknown> =>
    new Promise((resolve, reject) => {
      const request = next++;
      waiting.set(request, { resolve, reject });
      try {
        const message: BackgroundRequest = { request, call };
        worker.postMessage(message);
      } catch (error) {
        // A document that cannot be cloned: the caller does the work itself.
        waiting.delete(request);
        reject(error as Error);
      }
    });
  return {
    importText: (name, text, id, time) =>
      send({ op: 'import', name, text, id, time }) as Promise<Imported>,
    saveRecord: (id, document, time, stored) =>
      send({ op: 'save', id, document, time, stored }) as Promise<Saved>,
    estimate: (elements) => send({ op: 'estimate', elements }) as Promise<Estimate>,
  };
}

let shared: BackgroundEngine | null | undefined;

/** The page's one background engine, started by the first call; null where there are no workers. */
export function backgroundEngine(): BackgroundEngine | null {
  if (shared === undefined) {
    shared = null;
    if (typeof Worker === 'function' && typeof window !== 'undefined') {
      try {
        shared = startWorker();
      } catch {
        // No worker could be started: the page does the work on its own thread.
      }
    }
  }
  return shared;
}
