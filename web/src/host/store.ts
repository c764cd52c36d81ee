import { indexedJournal, type Journal } from './journal';

/**
 * The page's persistent key–value store. This module is the only one that touches local
 * storage; every other module receives a `Store` and goes through it.
 *
 * Reads are total: a blocked store reads as an absent key. Writes throw when the platform
 * refuses them (quota exceeded, storage blocked), because library writes must stop the
 * operation at the refused write; settings go through `writeSetting`, which swallows it.
 */

export interface Store {
  read(key: string): string | null;
  /** Throws `StoreRefused` when the value could not be stored; the old value stays. */
  write(key: string, value: string): void;
  remove(key: string): void;
  /** Where the library also keeps each record, for when the store loses its latest writes. */
  journal?: Journal | null;
}

export class StoreRefused extends Error {
  constructor(key: string, cause: unknown) {
    super(`the store refused a write of ${key}`, { cause });
    this.name = 'StoreRefused';
  }
}

/** A store over a Web Storage object (the page's local storage). */
export function webStore(storage: () => Storage): Store {
  return {
    read(key) {
      try {
        return storage().getItem(key);
      } catch {
        return null;
      }
    },
    write(key, value) {
      try {
        storage().setItem(key, value);
      } catch (error) {
        throw new StoreRefused(key, error);
      }
    },
    remove(key) {
      try {
        storage().removeItem(key);
      } catch {
        // A key that cannot be removed from a blocked store is as good as absent to us.
      }
    },
  };
}

/**
 * The page's local storage, with the journal in its IndexedDB; reaching `window.localStorage`
 * or `window.indexedDB` itself can throw when blocked.
 */
export function pageStore(): Store {
  let databases: IDBFactory | undefined;
  try {
    databases = window.indexedDB;
  } catch {
    databases = undefined;
  }
  return { ...webStore(() => window.localStorage), journal: indexedJournal(databases) };
}

/** Settings are conveniences: a refused write leaves the change applied for this run only. */
export function writeSetting(store: Store, key: string, value: string): void {
  try {
    store.write(key, value);
  } catch {
    // Deliberately ignored; see above.
  }
}

/** Asks the browser to keep this origin's data when it reclaims space; failures are ignored. */
export async function requestPersistence(): Promise<void> {
  try {
    const storage = navigator.storage;
    if (!storage?.persist) return;
    if (storage.persisted && (await storage.persisted())) return;
    await storage.persist();
  } catch {
    // Not every platform offers it, and a refusal changes nothing we do.
  }
}

/** Whether the browser has marked this origin's data persistent; a failed question is a no. */
export async function storagePersisted(): Promise<boolean> {
  try {
    return (await navigator.storage?.persisted?.()) === true;
  } catch {
    return false;
  }
}
