import { existsSync, readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { initEngineForNode, readFountainFile } from '../engine';
import type { IndexEntry, ScriptDocument } from '../engine/types';
import {
  createScript,
  deleteScript,
  kLegacySingleKey,
  kLibraryKey,
  listScripts,
  loadScript,
  migrateLegacy,
  putBack,
  recordKey,
  recoverFromJournal,
  removeFromRecent,
  saveScript,
  setLength,
  versionsKey,
} from './library';
import { SAMPLES } from './samples';
import type { Journal, JournalEntry } from '../host/journal';
import { webStore } from '../host/store';
import { QuotaStorage } from '../host/testing';

const wasm = new URL('../../../build/wasm/core/fennel_core.wasm', import.meta.url);

const doc = (title: string, scenes = 1): ScriptDocument => ({
  title,
  elements: [
    ...Array.from({ length: scenes }, (_, i) => ({
      type: 'scene_heading' as const,
      text: `INT. ROOM ${i}`,
      lang: null,
    })),
    { type: 'action', text: 'She waits.', lang: null },
  ],
});

const fresh = (quota = Infinity) => {
  const storage = new QuotaStorage(quota);
  return { storage, store: webStore(() => storage) };
};
const index = (storage: Storage): IndexEntry[] => JSON.parse(storage.getItem(kLibraryKey)!);
const ids = (entries: IndexEntry[]) => entries.map((entry) => entry.id);

describe.skipIf(!existsSync(wasm))('script library', () => {
  beforeAll(() => initEngineForNode(readFileSync(wasm)));

  it('lists Recent and removed newest first, reading a corrupt index as empty', () => {
    const { storage, store } = fresh();
    expect(listScripts(store, false)).toEqual([]);
    storage.setItem(kLibraryKey, '{"not":"an array"}');
    expect(listScripts(store, false)).toEqual([]);
    storage.setItem(kLibraryKey, 'not json');
    expect(listScripts(store, true)).toEqual([]);

    const a = createScript(store, doc('A'), '2026-01-01T00:00:00.000Z');
    const b = createScript(store, doc('B'), '2026-03-01T00:00:00.000Z');
    const c = createScript(store, doc('C'), '2026-02-01T00:00:00.000Z');
    removeFromRecent(store, c);
    expect(ids(listScripts(store, false))).toEqual([b, a]);
    expect(ids(listScripts(store, true))).toEqual([c]);
  });

  it('keeps created across saves and moves the one entry to the end of the index', () => {
    const { storage, store } = fresh();
    const id = createScript(store, doc('First', 2), '2026-01-01T00:00:00.000Z');
    createScript(store, doc('Other'), '2026-01-02T00:00:00.000Z');
    saveScript(store, id, doc('Second', 1), '2026-01-03T00:00:00.000Z');

    const record = JSON.parse(storage.getItem(recordKey(id))!);
    expect([record.created, record.modified, record.title]).toEqual([
      '2026-01-01T00:00:00.000Z',
      '2026-01-03T00:00:00.000Z',
      'Second',
    ]);
    const entries = index(storage);
    expect(entries).toHaveLength(2);
    expect(entries[1]).toEqual({
      id,
      title: 'Second',
      savedAt: '2026-01-03T00:00:00.000Z',
      scenes: 1,
      elementCount: 2,
      estMinutes: 1,
    });
    expect(loadScript(store, id)?.title).toBe('Second');
    expect(loadScript(store, 'missing')).toBeNull();
  });

  it('gives the card the laid-out length once the editor has it, keeping the order', () => {
    const { storage, store } = fresh();
    const id = createScript(store, doc('Long', 3), '2026-01-01T00:00:00.000Z');
    const other = createScript(store, doc('Other'), '2026-01-02T00:00:00.000Z');
    expect(index(storage)[0]?.estMinutes).toBe(1);
    setLength(store, id, 3);
    expect(ids(index(storage))).toEqual([id, other]);
    expect(index(storage).map((entry) => entry.estMinutes)).toEqual([3, 1]);
    // A save with the length known keeps it; one without falls back to the estimate.
    saveScript(store, id, doc('Long', 3), '2026-01-03T00:00:00.000Z', 4);
    expect(index(storage)[1]?.estMinutes).toBe(4);
    saveScript(store, id, doc('Long', 3), '2026-01-04T00:00:00.000Z');
    expect(index(storage)[1]?.estMinutes).toBe(1);
    setLength(store, 'missing', 9);
    expect(index(storage).map((entry) => entry.estMinutes)).toEqual([1, 1]);
  });

  it('removes, puts back and returns a removed script to Recent on save', () => {
    const { storage, store } = fresh();
    const id = createScript(store, doc('A'), '2026-01-01T00:00:00.000Z');
    removeFromRecent(store, id);
    expect(Object.keys(index(storage)[0]).at(-1)).toBe('hidden');
    expect(index(storage)[0].hidden).toBe(true);
    putBack(store, id);
    expect('hidden' in index(storage)[0]).toBe(false);
    removeFromRecent(store, id);
    saveScript(store, id, doc('A'));
    expect(ids(listScripts(store, false))).toEqual([id]);
  });

  it('deletes the record, its versions and its entry', () => {
    const { storage, store } = fresh();
    const keep = createScript(store, doc('Keep'));
    const gone = createScript(store, doc('Gone'));
    storage.setItem(versionsKey(gone), '[]');
    deleteScript(store, gone);
    expect(storage.getItem(recordKey(gone))).toBeNull();
    expect(storage.getItem(versionsKey(gone))).toBeNull();
    expect(ids(index(storage))).toEqual([keep]);
  });

  it('stops at a refused write: the record is written first, the index stays as it was', () => {
    const { storage, store } = fresh();
    const id = createScript(store, doc('A'), '2026-01-01T00:00:00.000Z');
    const before = storage.getItem(kLibraryKey);
    // The title grows record and index by 18 characters each: room for one, not both.
    const record = storage.getItem(recordKey(id))!;
    storage.fillUp();
    storage.quota += 25;
    expect(() => saveScript(store, id, doc('A much longer title', 1))).toThrow();
    expect(storage.getItem(recordKey(id))).not.toBe(record);
    expect(storage.getItem(kLibraryKey)).toBe(before);
    expect(ids(listScripts(store, false))).toEqual([id]);

    storage.fillUp();
    expect(() => createScript(store, doc('New'))).toThrow();
    expect(ids(listScripts(store, false))).toEqual([id]);
  });

  it('reads a record in the legacy shape', () => {
    const { storage, store } = fresh();
    storage.setItem(
      recordKey('old'),
      JSON.stringify({
        version: 1,
        title: 'Old',
        fountain: '.INT. HALL\n\n!Rain.\n',
        sidecar: { version: 1, lang: {} },
        pad: 'one\n\ntwo',
      }),
    );
    const read = loadScript(store, 'old');
    expect(read?.title).toBe('Old');
    expect(read?.elements.map((e) => e.type)).toEqual(['scene_heading', 'action']);
    expect(read?.pad?.map((e) => e.text)).toEqual(['one', 'two']);
  });

  it('migrates the legacy single-script key once, at its own time', () => {
    const { storage, store } = fresh();
    storage.setItem(
      kLegacySingleKey,
      JSON.stringify({
        version: 1,
        title: '',
        fountain: '.EXT. FIELD\n',
        sidecar: { version: 1, lang: {} },
        savedAt: '2025-05-05T05:05:05.005Z',
      }),
    );
    const id = migrateLegacy(store);
    expect(storage.getItem(kLegacySingleKey)).toBeNull();
    expect(listScripts(store, false)).toEqual([
      expect.objectContaining({ id, title: 'untitled', savedAt: '2025-05-05T05:05:05.005Z' }),
    ]);
    expect(migrateLegacy(store)).toBeNull();

    storage.setItem(kLegacySingleKey, '{broken');
    expect(migrateLegacy(store)).toBeNull();
    expect(listScripts(store, false)).toHaveLength(1);
  });
});

describe.skipIf(!existsSync(wasm))('samples', () => {
  beforeAll(() => initEngineForNode(readFileSync(wasm)));

  const count = (types: string[]) =>
    types.reduce<Record<string, number>>((acc, t) => ({ ...acc, [t]: (acc[t] ?? 0) + 1 }), {});

  it.each([
    [
      'naalaikku',
      {
        scene_heading: 7,
        action: 17,
        character: 12,
        dialogue: 12,
        parenthetical: 4,
        transition: 5,
      },
      /[\u0B80-\u0BFF]/,
    ],
    [
      'chakka',
      { scene_heading: 6, action: 12, character: 9, dialogue: 9, parenthetical: 4, transition: 3 },
      /[\u0D00-\u0D7F]/,
    ],
  ])('%s reads as the screenplay it is meant to be', (key, expected, script) => {
    const sample = SAMPLES.find((item) => item.key === key)!;
    expect(sample.source.split('\r\n').every((line) => !line.includes('\n'))).toBe(true);
    const read = readFountainFile(sample.source);
    expect(read.title).toBe(sample.title);
    expect(read.titlePage).toEqual({
      credit: 'sample script',
      author: 'fennel',
      draftDate: '2026-08-09',
    });
    expect(count(read.elements.map((e) => e.type))).toEqual(expected);
    const transitions = read.elements.filter((e) => e.type === 'transition').map((e) => e.text);
    expect(transitions.at(-1)).toBe('FADE OUT.');
    expect(transitions.slice(0, -1).every((text) => text === 'CUT TO:')).toBe(true);
    for (const element of read.elements) {
      expect(element.lang).toBeNull();
      expect(script.test(element.text)).toBe(element.type === 'dialogue');
    }
  });
});

describe.skipIf(!existsSync(wasm))('the journal', () => {
  beforeAll(() => initEngineForNode(readFileSync(wasm)));
  // A journal in memory: what IndexedDB would hold after the browser lost local storage's
  // latest writes.
  const memoryJournal = () => {
    const kept = new Map<string, JournalEntry>();
    const journal: Journal = {
      keep: (entry) => void kept.set(entry.id, entry),
      forget: (id) => void kept.delete(id),
      times: async () => new Map([...kept.values()].map(({ id, at }) => [id, at])),
      record: async (id) => kept.get(id)?.record ?? null,
    };
    return { kept, journal };
  };

  it('keeps every save and forgets a deleted script', () => {
    const { store } = fresh();
    const { kept, journal } = memoryJournal();
    store.journal = journal;
    const id = createScript(store, doc('Kept'), '2026-01-01T00:00:00.000Z');
    expect(kept.get(id)?.record).toBe(store.read(recordKey(id)));
    deleteScript(store, id);
    expect(kept.has(id)).toBe(false);
  });

  it('puts back only what is newer than the library, and keeps a removed script removed', async () => {
    const { storage, store } = fresh();
    const { journal } = memoryJournal();
    store.journal = journal;
    const older = createScript(store, doc('Older'), '2026-01-01T00:00:00.000Z');
    const lost = createScript(store, doc('Lost'), '2026-01-01T00:00:00.000Z');
    const removed = createScript(store, doc('Removed'), '2026-01-01T00:00:00.000Z');
    const current = createScript(store, doc('Current'), '2026-01-01T00:00:00.000Z');
    removeFromRecent(store, removed);
    // Later saves reach the journal; local storage loses them (and one script altogether).
    const snapshot = Array.from({ length: storage.length }, (_, i) => storage.key(i)!).map(
      (key) => [key, storage.getItem(key)!] as const,
    );
    saveScript(store, older, doc('Older, typed on', 3), '2026-01-02T00:00:00.000Z');
    saveScript(store, lost, doc('Lost, typed on'), '2026-01-02T00:00:00.000Z');
    saveScript(store, removed, doc('Removed, typed on'), '2026-01-02T00:00:00.000Z');
    storage.clear();
    for (const [key, value] of snapshot) storage.setItem(key, value);
    storage.removeItem(recordKey(lost));
    storage.setItem(
      kLibraryKey,
      JSON.stringify(
        JSON.parse(storage.getItem(kLibraryKey)!).filter((e: IndexEntry) => e.id !== lost),
      ),
    );
    saveScript(store, current, doc('Current, newer here'), '2026-01-03T00:00:00.000Z');
    // The journal's copy of `current` is the same save; an older copy would never win.
    const recovered = await recoverFromJournal(store);
    expect(recovered.sort()).toEqual([older, lost, removed].sort());
    expect(loadScript(store, older)?.title).toBe('Older, typed on');
    expect(loadScript(store, lost)?.title).toBe('Lost, typed on');
    expect(loadScript(store, current)?.title).toBe('Current, newer here');
    expect(listScripts(store, false).map((e) => [e.title, e.scenes])).toEqual([
      ['Current, newer here', 1],
      ['Older, typed on', 3],
      ['Lost, typed on', 1],
    ]);
    expect(listScripts(store, true).map((e) => e.title)).toEqual(['Removed, typed on']);
    expect(await recoverFromJournal(store)).toEqual([]);
  });
});
