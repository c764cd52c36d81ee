// A second instance of the core module, in a worker: the whole-script work whose answer the
// page can wait for — reading a long script being imported, building the library record of
// a save, the page estimate of a long script — runs here, so the page's own thread stays free
// for the writer's keys.

/// <reference lib="webworker" />

import { importText, initEngine, pageEstimates, saveRecord } from './index';
import type { BackgroundCall, BackgroundReply, BackgroundRequest } from './backgroundProtocol';

declare const self: DedicatedWorkerGlobalScope;

const ready = initEngine();
// A module that fails to load fails each request instead, and the page does the work itself.
ready.catch(() => undefined);

function run(call: BackgroundCall) {
  switch (call.op) {
    case 'import': {
      const imported = importText(call.name, call.text, call.id, call.time);
      if (!imported.ok) return imported;
      const { history, ...document } = imported.document;
      const { record, entry } = imported;
      return { ok: true as const, document, history: history ?? [], saved: { record, entry } };
    }
    case 'save':
      return saveRecord(call.id, call.document, call.time, call.stored);
    case 'estimate':
      return pageEstimates(call.elements);
  }
}

self.onmessage = (event: MessageEvent<BackgroundRequest>) => {
  const { request, call } = event.data;
  void ready
    .then(() => {
      const reply: BackgroundReply = { request, ok: true, value: run(call) };
      self.postMessage(reply);
    })
    .catch((error: unknown) => {
      const reply: BackgroundReply = {
        request,
        ok: false,
        error: String((error as Error)?.message ?? error),
      };
      self.postMessage(reply);
    });
};
