// Spelling as the page sees it: the engine's checker, run by the spelling WebAssembly module
// in a worker of its own, behind an asynchronous API. The worker starts on the first check
// and fetches each dictionary the first time a script needs it.

import type { ElementInput, SpellingCheck } from '../types';
import { workerRequests } from '../workerRequests';
import type { Call } from './protocol';
import type { SpellingService } from './service';

export interface Speller {
  /**
   * The misspelt words of these elements (their indices in this list), each checked in its
   * own language; words in `exempt` never marked. `english` is "en_US" or "en_GB".
   */
  check(
    elements: readonly ElementInput[],
    exempt: readonly string[],
    english: string,
  ): Promise<SpellingCheck>;
  /** Up to five suggestions, best first, from the dictionary the word was checked in. */
  suggest(dictionary: string, word: string): Promise<string[]>;
  close(): void;
}

/** Where the speller's requests are carried out. */
export interface Channel {
  send(call: Call): Promise<unknown>;
  close(): void;
}

/** Runs the module in a dedicated worker. */
export function workerChannel(): Channel {
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  return workerRequests<Call>(worker, {
    failed: 'spelling worker failed',
    closed: 'speller closed',
  });
}

/** Runs the module on this thread (Node, tests): same requests, same order. */
export function inProcessChannel(service: SpellingService): Channel {
  let queue: Promise<unknown> = Promise.resolve();
  return {
    send(call) {
      const result = queue.then(() => service.handle(call));
      queue = result.catch(() => undefined);
      return result;
    },
    close() {},
  };
}

export function createSpeller(channel: Channel): Speller {
  return {
    check: (elements, exempt, english) =>
      channel.send({ op: 'check', elements, exempt, english }) as Promise<SpellingCheck>,
    suggest: (dictionary, word) =>
      channel.send({ op: 'suggest', dictionary, word }) as Promise<string[]>,
    close: () => channel.close(),
  };
}

let shared: Speller | null = null;

/** The application's one speller; its worker starts with the first call. */
export function speller(): Speller {
  shared ??= createSpeller(workerChannel());
  return shared;
}
