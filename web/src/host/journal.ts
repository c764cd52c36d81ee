/**
 * A second copy of every script record, in IndexedDB. Local storage holds a write in the
 * browser's memory for seconds before it reaches the disk, so a browser that is killed or
 * crashes loses what was typed in those seconds; IndexedDB hands each transaction to the disk
 * as it completes. At start-up a copy newer than the library's record is put back into the
 * library (`recoverFromJournal`), so the library stays the one place scripts are read from.
 */

export interface JournalEntry {
  id: string;
  /** The save's ISO time, the same the library's index entry is given. */
  at: string;
  /** The record text written to the library under the script's key. */
  record: string;
}

export interface Journal {
  /**
   * The journal is this origin's IndexedDB one, which the page's workers can keep records
   * in as well (`indexedJournal(self.indexedDB)`).
   */
  shared?: boolean;
  /** Keeps the entry unless a newer one of its script is kept. */
  keep(entry: JournalEntry): void;
  forget(id: string): void;
  /** The save time of every script kept, by id: read without the records themselves. */
  times(): Promise<Map<string, string>>;
  /** The record kept for `id`, or null. */
  record(id: string): Promise<string | null>;
}

const kDatabase = 'fennel-journal';
const kRecords = 'records';
const kTimes = 'times';
/** A browser whose IndexedDB does not answer does not hold the start-up up for longer. */
const kOpenWaitMs = 1500;

/** The journal in `factory`'s IndexedDB, or null where there is none. */
export function indexedJournal(factory: IDBFactory | undefined): Journal | null {
  if (!factory) return null;
  let opened: Promise<IDBDatabase | null> | null = null;
  const database = () =>
    (opened ??= new Promise<IDBDatabase | null>((resolve) => {
      const timer = setTimeout(() => resolve(null), kOpenWaitMs);
      const done = (db: IDBDatabase | null) => {
        clearTimeout(timer);
        resolve(db);
      };
      try {
        const request = factory.open(kDatabase, 1);
        request.onupgradeneeded = () => {
          request.result.createObjectStore(kRecords);
          request.result.createObjectStore(kTimes);
        };
        request.onsuccess = () => {
          // Someone clearing the site's storage must not wait for this page to go.
          request.result.onversionchange = () => request.result.close();
          done(request.result);
        };
        request.onerror = () => done(null);
        request.onblocked = () => done(null);
      } catch {
        done(null);
      }
    }));
  // Failures are silent: the library itself has been written, or has said that it was not.
  const change = (write: (records: IDBObjectStore, times: IDBObjectStore) => void) => {
    void database().then((db) => {
      try {
        if (!db) return;
        const transaction = db.transaction([kRecords, kTimes], 'readwrite');
        write(transaction.objectStore(kRecords), transaction.objectStore(kTimes));
      } catch {
        // A closed or broken database keeps nothing; local storage still has the record.
      }
    });
  };
  // Asks `name` in one transaction and answers what `ask`'s reader makes of it once every
  // request has been answered; a read that fails answers `none`.
  const read = async <T>(name: string, ask: (from: IDBObjectStore) => () => T, none: T) => {
    const db = await database();
    if (!db) return none;
    return new Promise<T>((resolve) => {
      try {
        const transaction = db.transaction(name);
        const answer = ask(transaction.objectStore(name));
        transaction.oncomplete = () => resolve(answer());
        transaction.onerror = transaction.onabort = () => resolve(none);
      } catch {
        resolve(none);
      }
    });
  };
  return {
    shared: true,
    // A record built in a worker can arrive after a newer one written on the page's thread:
    // the newer one stays.
    keep: ({ id, at, record }) =>
      change((records, times) => {
        const kept = times.get(id);
        kept.onsuccess = () => {
          if (typeof kept.result === 'string' && kept.result > at) return;
          records.put(record, id);
          times.put(at, id);
        };
      }),
    forget: (id) =>
      change((records, times) => {
        records.delete(id);
        times.delete(id);
      }),
    // Keys and values asked in one transaction, so they are read from the same moment.
    times: () =>
      read(
        kTimes,
        (times) => {
          const ids = times.getAllKeys();
          const ats = times.getAll();
          return () => {
            const kept = new Map<string, string>();
            ids.result.forEach((id, i) => {
              const at: unknown = ats.result[i];
              if (typeof id === 'string' && typeof at === 'string') kept.set(id, at);
            });
            return kept;
          };
        },
        new Map<string, string>(),
      ),
    record: (id) =>
      read(
        kRecords,
        (records) => {
          const request = records.get(id);
          return () => (typeof request.result === 'string' ? request.result : null);
        },
        null,
      ),
  };
}
