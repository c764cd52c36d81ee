// The background worker as the page sees it: the same engine operations, answered later and
// computed off the page's thread. Where there are no workers (tests under Node) there is no
// background engine, and callers do the work themselves, as they do when a request fails.

import type { BackgroundCall, Estimate, Imported, Saved } from './backgroundProtocol';
import type { Element, ScriptDocument } from './types';
import { workerRequests } from './workerRequests';
import { listSender, sendList, type ListSender } from './listDelta';

export type { Estimate, Imported, Saved } from './backgroundProtocol';

export interface BackgroundEngine {
  /**
   * Reads an imported file and builds its library record, the script's id and time given.
   * With `journal`, the worker also keeps the record in the page's shared journal.
   */
  importText(
    name: string,
    text: string,
    id: string,
    time: string,
    journal?: boolean,
  ): Promise<Imported>;
  /**
   * The record and index entry of a library save, as `saveRecord` answers them. With
   * `journal`, the worker also keeps the record in the page's shared journal (and says so).
   */
  saveRecord(
    id: string,
    document: ScriptDocument,
    time: string,
    stored: string | null,
    journal?: boolean,
  ): Promise<Saved>;
  /** `pageEstimates` of the elements. */
  estimate(elements: readonly Element[]): Promise<Estimate>;
  /** Reads `text` as an import would, answering nothing: the module's code warms up. */
  warmUp(text: string): Promise<void>;
}

function startWorker(): BackgroundEngine {
  const worker = new Worker(new URL('./backgroundWorker.ts', import.meta.url), { type: 'module' });
  // A request that fails (a document that cannot be copied, a module that did not load) is
  // done by the caller itself.
  const requests = workerRequests<BackgroundCall>(worker, {
    failed: 'background worker failed',
    closed: 'background worker closed',
  });
  // What the worker holds of the script being saved: the elements last sent, and the record
  // it built last (with the version of the elements it was built from).
  let saving: {
    scriptId: string;
    elements: ListSender<Element>;
    built: { version: number; record: string } | null;
  } | null = null;
  return {
    importText: (name, text, scriptId, time, journal = false) =>
      requests.send({ op: 'import', name, text, scriptId, time, journal }) as Promise<Imported>,
    saveRecord: (scriptId, document, time, stored, journal = false) => {
      if (saving?.scriptId !== scriptId) {
        saving = { scriptId, elements: listSender(), built: null };
      }
      const state = saving;
      const { elements, ...fields } = document;
      // A refused request goes again whole, with the stored record itself: the worker holds
      // neither the elements nor the record it referred to (it was started afresh, or an
      // earlier request failed).
      return sendList(state.elements, elements, (delta) => {
        const built = !('whole' in delta) && stored !== null && stored === state.built?.record;
        const request = requests.send({
          op: 'save',
          scriptId,
          fields,
          elements: delta,
          time,
          stored: built ? null : stored,
          storedBuiltFor: built ? state.built!.version : null,
          journal,
        }) as Promise<Saved>;
        return request.then((saved) => {
          state.built = { version: delta.version, record: saved.record };
          return saved;
        });
      });
    },
    estimate: (elements) => requests.send({ op: 'estimate', elements }) as Promise<Estimate>,
    warmUp: (text) => requests.send({ op: 'warm', text }).then(() => undefined),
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
