// The layout worker: the module runs here so that laying out a long script never blocks
// typing on the page.

/// <reference lib="webworker" />

import createLayoutModule from '../../../../build/wasm/layout/fennel_layout.mjs';
import wasmUrl from '../../../../build/wasm/layout/fennel_layout.wasm?url';
import type { LayoutModule } from './module';
import type { Reply, Request } from './protocol';
import { LayoutService } from './service';

declare const self: DedicatedWorkerGlobalScope;

// The module is fetched and compiled as soon as the worker starts, while the page fetches
// the fonts the first request brings.
const module = createLayoutModule({ locateFile: () => wasmUrl }) as Promise<LayoutModule>;
// A module that fails to load fails the first request instead.
module.catch(() => undefined);
const service = new LayoutService(() => module);

// Requests are answered strictly in order, as the page sent them.
let queue: Promise<void> = Promise.resolve();

self.onmessage = (event: MessageEvent<Request>) => {
  const { id, ...call } = event.data;
  queue = queue.then(async () => {
    try {
      const value = await service.handle(call, (page) => {
        const progress: Reply = { id, progress: page };
        self.postMessage(progress);
      });
      const reply: Reply = { id, ok: true, value };
      self.postMessage(reply, value instanceof Uint8Array ? [value.buffer] : []);
    } catch (error) {
      const reply: Reply = { id, ok: false, error: String((error as Error)?.message ?? error) };
      self.postMessage(reply);
    }
  });
};
