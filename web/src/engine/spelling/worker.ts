// The spelling worker: Hunspell and its dictionaries live here, so that neither loading a
// dictionary nor checking a script ever holds up typing on the page.

/// <reference lib="webworker" />

import createSpellingModule from '../../../../build/wasm/spelling/fennel_spelling.mjs';
import wasmUrl from '../../../../build/wasm/spelling/fennel_spelling.wasm?url';
import { answerRequests } from '../workerRequests';
import { fetchDictionary } from './dictionaries';
import type { SpellingModule } from './module';
import type { Call } from './protocol';
import { SpellingService } from './service';

declare const self: DedicatedWorkerGlobalScope;

const module = createSpellingModule({ locateFile: () => wasmUrl }) as Promise<SpellingModule>;
// A module that fails to load fails the first request instead.
module.catch(() => undefined);
const service = new SpellingService(() => module, fetchDictionary);

answerRequests<Call>(self, (call) => service.handle(call));
