// The worker's side of the protocol: the module and the dictionaries it has been handed.
// Runs inside the worker, or in-process where there are no workers (Node).

import {
  createInstance,
  type DictionaryFiles,
  type SpellingInstance,
  type SpellingModule,
} from './module';
import type { Call } from './protocol';
import type { SpellingCheck } from '../types';

/** Delivers a dictionary's files by key; null when there is no such dictionary. */
export type DictionaryLoader = (dictionary: string) => Promise<DictionaryFiles | null>;

export class SpellingService {
  private instance: Promise<SpellingInstance> | null = null;
  /** Dictionaries that could not be had: their words stay unchecked instead of asked again. */
  private readonly unavailable = new Set<string>();
  /** Each dictionary loaded, in order: what a check waited for. */
  readonly loaded: string[] = [];

  constructor(
    private readonly loadModule: () => Promise<SpellingModule>,
    private readonly loadDictionary: DictionaryLoader,
  ) {}

  private module(): Promise<SpellingInstance> {
    this.instance ??= this.loadModule().then(createInstance);
    return this.instance;
  }

  async handle(call: Call): Promise<unknown> {
    const instance = await this.module();
    switch (call.op) {
      case 'check':
        return this.check(instance, call);
      case 'suggest':
        return instance.suggest(call.dictionary, call.word);
    }
  }

  /**
   * The engine names the dictionaries the words need that it has not been handed: they are
   * fetched then (an English script never fetches another) and the check made again, so the
   * answer covers every word it can.
   */
  private async check(
    instance: SpellingInstance,
    call: Extract<Call, { op: 'check' }>,
  ): Promise<SpellingCheck> {
    const first = instance.check(call.elements, call.exempt, call.english);
    const wanted = first.missing.filter((key) => !this.unavailable.has(key));
    if (wanted.length === 0) return first;
    const files = await Promise.all(
      wanted.map((key) => this.loadDictionary(key).catch(() => null)),
    );
    wanted.forEach((key, i) => {
      const got = files[i];
      if (got && instance.load(key, got)) this.loaded.push(key);
      else this.unavailable.add(key);
    });
    return instance.check(call.elements, call.exempt, call.english);
  }
}
