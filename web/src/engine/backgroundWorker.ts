// A second instance of the core module, in a worker: the whole-script work whose answer the
// page can wait for — reading a long script being imported, building the library record of
// a save, the page estimate of a long script — runs here, so the page's own thread stays free
// for the writer's keys.

/// <reference lib="webworker" />

import { importText, initEngine, pageEstimates, saveRecord } from './index';
import type { BackgroundCall, Imported } from './backgroundProtocol';
import { answerRequests } from './workerRequests';

declare const self: DedicatedWorkerGlobalScope;

const ready = initEngine();
// A module that fails to load fails each request instead, and the page does the work itself.
ready.catch(() => undefined);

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
        saved: { record, entry },
      };
      return answer;
    }
    case 'save':
      return saveRecord(call.scriptId, call.document, call.time, call.stored);
    case 'estimate':
      return pageEstimates(call.elements);
  }
}

answerRequests<BackgroundCall>(self, async (call) => {
  await ready;
  return run(call);
});
