// The layout worker: the module runs here so that laying out a long script never blocks
// typing on the page.

/// <reference lib="webworker" />

import createLayoutModule from '../../../../build/wasm/layout/fennel_layout.mjs';
import wasmUrl from '../../../../build/wasm/layout/fennel_layout.wasm?url';
import { answerRequests } from '../workerRequests';
import type { LayoutModule } from './module';
import type { Call } from './protocol';
import { LayoutService } from './service';

declare const self: DedicatedWorkerGlobalScope;

// The module is fetched and compiled as soon as the worker starts, while the page fetches
// the fonts the first request brings.
const module = createLayoutModule({ locateFile: () => wasmUrl }) as Promise<LayoutModule>;
// A module that fails to load fails the first request instead.
module.catch(() => undefined);
const service = new LayoutService(() => module);

/**
 * A PDF tells every page it lays out, over a hundred for a feature script within a few tens
 * of milliseconds, and each would cross to the page's thread as a message of its own. The
 * status line shows a page at most every tenth of a second, so the first page is told at once
 * and the rest at most this often.
 */
const kProgressMs = 50;

function everyFewPages(onProgress: (page: number) => void): (page: number) => void {
  let toldAt = -Infinity;
  return (page) => {
    const now = performance.now();
    if (now - toldAt < kProgressMs) return;
    toldAt = now;
    onProgress(page);
  };
}

answerRequests<Call>(self, (call, onProgress) => service.handle(call, everyFewPages(onProgress)));
