// A second instance of the core module, in a worker: the whole-script work whose answer the
// page can wait for — reading a long script being imported, building the library record of
// a save, the page estimate of a long script — runs here, so the page's own thread stays free
// for the writer's keys.

/// <reference lib="webworker" />

import { importText, initEngine, pageEstimates, saveRecord } from './index';
import type { BackgroundCall, Imported, Saved } from './backgroundProtocol';
import { indexedJournal, type Journal } from '../host/journal';
import { kStaleDelta, listReceiver, type ListReceiver } from './listDelta';
import type { Element } from './types';
import { answerRequests } from './workerRequests';

declare const self: DedicatedWorkerGlobalScope;

const ready = initEngine();
// A module that fails to load fails each request instead, and the page does the work itself.
ready.catch(() => undefined);

type SaveCall = Extract<BackgroundCall, { op: 'save' }>;

/** What the last save of the script being written left here. */
let saving: {
  scriptId: string;
  elements: ListReceiver<Element>;
  built: { version: number; record: string } | null;
} | null = null;
let journal: Journal | null | undefined;

function save(call: SaveCall): Saved {
  if (saving?.scriptId !== call.scriptId) {
    saving = { scriptId: call.scriptId, elements: listReceiver(), built: null };
  }
  const elements = saving.elements.apply(call.elements);
  let stored = call.stored;
  if (call.storedBuiltFor !== null) {
    if (saving.built?.version !== call.storedBuiltFor) throw new Error(kStaleDelta);
    stored = saving.built.record;
  }
  // The engine only reads the list.
  const document = { ...call.fields, elements: elements as Element[] };
  const saved: Saved = saveRecord(call.scriptId, document, call.time, stored);
  saving.built = { version: call.elements.version, record: saved.record };
  return journaled(call, saved);
}

/** Keeps `saved` in the page's journal when the call asks, and says whether it was. */
function journaled<T extends { record: string }>(
  call: { journal: boolean; scriptId: string; time: string },
  saved: T,
): T & { journaled?: boolean } {
  if (!call.journal) return saved;
  journal ??= indexedJournal(self.indexedDB);
  if (!journal) return saved;
  journal.keep({ id: call.scriptId, at: call.time, record: saved.record });
  return { ...saved, journaled: true };
}

function run(call: BackgroundCall) {
  switch (call.op) {
    case 'import': {
      const imported = importText(call.name, call.text, call.scriptId, call.time);
      if (!imported.ok) return imported;
      const { history, ...document } = imported.document;
      const { record, entry } = imported;
      const answer: Imported = {
        ok: true,
        document,
        history: history ?? [],
        saved: journaled(call, { record, entry }),
      };
      return answer;
    }
    case 'save':
      return save(call);
    case 'estimate':
      return pageEstimates(call.elements);
    case 'warm':
      importText('warm-up.fountain', call.text, 'warm-up', new Date().toISOString());
      return null;
  }
}

answerRequests<BackgroundCall>(self, async (call) => {
  await ready;
  return run(call);
});
