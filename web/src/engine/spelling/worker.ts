// The spelling worker: Hunspell and its dictionaries live here, so that neither loading a
// dictionary nor checking a script ever holds up typing on the page.

/// <reference lib="webworker" />

import createSpellingModule from '../../../../build/wasm/spelling/fennel_spelling.mjs';
import wasmUrl from '../../../../build/wasm/spelling/fennel_spelling.wasm?url';
import { fetchDictionary } from './dictionaries';
import type { SpellingModule } from './module';
import type { Reply, Request } from './protocol';
import { SpellingService } from './service';

declare const self: DedicatedWorkerGlobalScope;

const module = createSpellingModule({ locateFile: () => wasmUrl }) as Promise<SpellingModule>;
// A module that fails to load fails the first request instead.
module.catch(() => undefined);
const service = new SpellingService(() => module, fetchDictionary);

// Requests are answered strictly in order, as the page sent them.
let queue: Promise<void> = Promise.resolve();

self.onmessage = (event: MessageEvent<Request>) => {
  const { id, ...call } = event.data;
  queue = queue.then(async () => {
    try {
      const reply: Reply = { id, ok: true, value: await service.handle(call) };
      self.postMessage(reply);
    } catch (error) {
      const reply: Reply = { id, ok: false, error: String((error as Error)?.message ?? error) };
      self.postMessage(reply);
    }
  });
};
