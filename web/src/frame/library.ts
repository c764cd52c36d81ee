/**
 * The script library: one record per script under "fennel.docs.<id>" and one index under
 * "fennel.library.v1". Record shapes (reading, building, the index entry's counts) are the
 * engine's; this module only decides what is written where, and in which order.
 *
 * Writes are not guarded: a refused write throws out of the operation, leaving whatever was
 * written before it. The record is always written before the index, so a refusal can leave
 * an orphaned record but never an index entry without a record.
 */
import {
  indexEntry,
  newScriptId,
  readLegacyRecord,
  readLegacySingle,
  readRecord,
  saveRecord,
} from '../engine';
import { STORAGE_KEYS, type IndexEntry, type ScriptDocument } from '../engine/types';
import { deleteVersions } from '../safety/versions';
import type { Store } from '../host/store';

export { versionsKey } from '../safety/versions';

export const kLibraryKey = STORAGE_KEYS.library;
export const kLegacySingleKey = STORAGE_KEYS.legacySingle;
export const recordKey = (id: string) => `${STORAGE_KEYS.recordPrefix}${id}`;

/** The stored index as it stands; anything that is not a JSON array reads as empty. */
function readIndex(store: Store): IndexEntry[] {
  const text = store.read(kLibraryKey);
  if (text === null) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as IndexEntry[]) : [];
  } catch {
    return [];
  }
}

function writeIndex(store: Store, entries: IndexEntry[]): void {
  store.write(kLibraryKey, JSON.stringify(entries));
}

const isEntry = (value: unknown): value is IndexEntry =>
  typeof value === 'object' && value !== null && typeof (value as IndexEntry).id === 'string';

/**
 * Recent (removed = false) or the removed scripts, newest first. Entries this version never
 * writes (not objects, no id) are skipped; a missing `savedAt` sorts last.
 */
export function listScripts(store: Store, removed: boolean): IndexEntry[] {
  const wanted = readIndex(store).filter(
    (entry) => isEntry(entry) && (entry.hidden === true) === removed,
  );
  const at = (entry: IndexEntry) => (typeof entry.savedAt === 'string' ? entry.savedAt : '');
  // Array.prototype.sort is stable, so equal times keep their stored order.
  return wanted.sort((a, b) => (at(a) < at(b) ? 1 : at(a) > at(b) ? -1 : 0));
}

/** The script stored under the id, in the current or the legacy record shape, or null. */
export function loadScript(store: Store, id: string): ScriptDocument | null {
  const text = store.read(recordKey(id));
  if (text === null) return null;
  return readRecord(text) ?? readLegacyRecord(text);
}

/** Writes the record, then the index with a fresh entry for it (which returns it to Recent). */
export function saveScript(
  store: Store,
  id: string,
  document: ScriptDocument,
  at: string = new Date().toISOString(),
  /** The laid-out length when the editor has it, so the card says what the editor says. */
  minutes?: number | null,
): void {
  writeSaved(store, id, at, saveRecord(id, document, at, store.read(recordKey(id))), minutes);
}

/**
 * The writing half of a save whose record was built elsewhere (by the background engine, from
 * the record stored when it was asked): the record, then the index with a fresh entry for it.
 */
export function writeSaved(
  store: Store,
  id: string,
  at: string,
  saved: { record: string; entry: IndexEntry; journaled?: boolean },
  minutes?: number | null,
): void {
  const { record } = saved;
  const entry = typeof minutes === 'number' ? { ...saved.entry, estMinutes: minutes } : saved.entry;
  // Kept first, so a record the store refuses or loses is still there at the next start;
  // a record built in the background was kept by the worker that built it.
  if (!saved.journaled) store.journal?.keep({ id, at, record });
  store.write(recordKey(id), record);
  const entries = readIndex(store).filter((item) => !isEntry(item) || item.id !== id);
  entries.push(entry);
  writeIndex(store, entries);
}

export function createScript(store: Store, document: ScriptDocument, at?: string): string {
  const id = newScriptId();
  saveScript(store, id, document, at);
  return id;
}

function setHidden(store: Store, id: string, hidden: boolean): void {
  const entries = readIndex(store).map((entry) => {
    if (!isEntry(entry) || entry.id !== id) return entry;
    const { hidden: _old, ...rest } = entry;
    return hidden ? { ...rest, hidden: true as const } : rest;
  });
  writeIndex(store, entries);
}

/** Gives the entry the laid-out length once the layout engine has it; the order stays. */
export function setLength(store: Store, id: string, minutes: number): void {
  const entries = readIndex(store);
  const at = entries.findIndex((entry) => isEntry(entry) && entry.id === id);
  const entry = entries[at];
  if (!isEntry(entry) || entry.estMinutes === minutes) return;
  entries[at] = { ...entry, estMinutes: minutes };
  writeIndex(store, entries);
}

export const removeFromRecent = (store: Store, id: string) => setHidden(store, id, true);
export const putBack = (store: Store, id: string) => setHidden(store, id, false);

export function deleteScript(store: Store, id: string): void {
  store.journal?.forget(id);
  store.remove(recordKey(id));
  deleteVersions(store, id);
  writeIndex(
    store,
    readIndex(store).filter((entry) => !isEntry(entry) || entry.id !== id),
  );
}

/**
 * Puts back every journal copy newer than what the library holds for its script, or of a
 * script the library lost altogether, keeping it in Recent or among the removed as it was.
 * A copy the store refuses stays in the journal for the next start. Answers the ids put back.
 */
export async function recoverFromJournal(store: Store): Promise<string[]> {
  const journal = store.journal;
  if (!journal) return [];
  const times = await journal.times();
  let index = readIndex(store);
  const recovered: string[] = [];
  for (const [id, at] of times) {
    const indexed = index.find((item) => isEntry(item) && item.id === id);
    if (at <= (typeof indexed?.savedAt === 'string' ? indexed.savedAt : '')) continue;
    const record = await journal.record(id);
    const document = record === null ? null : readRecord(record);
    if (record === null || !document) continue;
    const fresh = indexEntry(id, document, at);
    try {
      store.write(recordKey(id), record);
    } catch {
      continue; // still in the journal; the next start tries again
    }
    index = [
      ...index.filter((item) => !isEntry(item) || item.id !== id),
      indexed?.hidden === true ? { ...fresh, hidden: true as const } : fresh,
    ];
    recovered.push(id);
  }
  if (recovered.length === 0) return recovered;
  try {
    writeIndex(store, index);
  } catch {
    return []; // the records stay orphaned until the next start puts their entries back
  }
  return recovered;
}

/**
 * Moves the single-script key of earlier versions into the library, once. The key is removed
 * only after the script is safely created; an unreadable value creates nothing and is left in
 * place, so a later version could still recover it.
 */
export function migrateLegacy(store: Store): string | null {
  const text = store.read(kLegacySingleKey);
  if (text === null) return null;
  const legacy = readLegacySingle(text);
  if (!legacy) return null;
  const id = createScript(
    store,
    { title: legacy.title, elements: legacy.elements },
    legacy.savedAt,
  );
  store.remove(kLegacySingleKey);
  return id;
}
