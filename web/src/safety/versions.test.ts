import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { initEngineForNode } from '../engine';
import type { Element, Version } from '../engine/types';
import { webStore } from '../host/store';
import { QuotaStorage } from '../host/testing';
import {
  findVersion,
  keepVersion,
  kMaxStoredChars,
  listVersions,
  pruneVersions,
  relativeTime,
  sizeText,
  storeHistory,
  storeVersions,
  versionElements,
  versionsKey,
  versionsOldestFirst,
} from './versions';

const wasm = new URL('../../../build/wasm/core/fennel_core.wasm', import.meta.url);

beforeAll(async () => {
  await initEngineForNode(readFileSync(wasm));
});

const id = 'script-1';
const fresh = (quota = Infinity) => {
  const storage = new QuotaStorage(quota);
  return { storage, store: webStore(() => storage) };
};
const script = (title: string, ...texts: string[]) => ({
  title,
  elements: texts.map((text, i): Element => ({
    type: i === 0 ? 'scene_heading' : 'action',
    text,
    lang: null,
  })),
});
const at = (iso: string) => new Date(iso);
const version = (when: string, fountain = 'INT. ROOM - DAY\n'): Version => ({
  at: when,
  title: 't',
  fountain,
  sidecar: { version: 1, lang: {} },
});

describe('keeping a version', () => {
  it('never keeps blank text, forced or not', () => {
    const { store, storage } = fresh();
    expect(keepVersion(store, id, script('t', '', '  '), false)).toBe(false);
    expect(keepVersion(store, id, script('t', '\u2003'), true)).toBe(false);
    expect(storage.getItem(versionsKey(id))).toBeNull();
  });

  it('keeps changes within five minutes of the newest in the first check after them', () => {
    const { store } = fresh();
    const t0 = Date.parse('2026-03-05T10:00:00.000Z');
    const when = (ms: number) => new Date(t0 + ms);
    expect(keepVersion(store, id, script('t', 'INT. A'), false, when(0))).toBe(true);
    expect(keepVersion(store, id, script('t', 'INT. A', 'One.'), false, when(60_000))).toBe(false);
    expect(keepVersion(store, id, script('t', 'INT. A', 'Two.'), false, when(299_999))).toBe(false);
    expect(keepVersion(store, id, script('t', 'INT. A', 'Two.'), false, when(300_000))).toBe(true);
    // Unchanged text is never kept again, however long it has been.
    expect(keepVersion(store, id, script('t', 'INT. A', 'Two.'), false, when(9e6))).toBe(false);
    expect(listVersions(store, id).map((v) => v.at)).toEqual([
      '2026-03-05T10:05:00.000Z',
      '2026-03-05T10:00:00.000Z',
    ]);
  });

  it('keeps one version for two forced saves without a change, and another for a new title', () => {
    const { store } = fresh();
    const now = at('2026-03-05T10:00:00.000Z');
    expect(keepVersion(store, id, script('Night', 'INT. BUS'), true, now)).toBe(true);
    expect(keepVersion(store, id, script('Night', 'INT. BUS'), true, now)).toBe(false);
    const later = at('2026-03-05T10:00:01.000Z');
    expect(keepVersion(store, id, script('Night Bus', 'INT. BUS'), true, later)).toBe(true);
    expect(listVersions(store, id).map((v) => v.title)).toEqual(['Night Bus', 'Night']);
  });

  it('stores the body text and language map, which read back as the elements', () => {
    const { store } = fresh();
    const elements: Element[] = [
      { type: 'scene_heading', text: 'INT. ROOM - DAY', lang: null },
      { type: 'character', text: 'MEERA', lang: null },
      { type: 'dialogue', text: 'வணக்கம்', lang: 'ta' },
    ];
    const now = at('2026-03-05T10:00:00.000Z');
    keepVersion(store, id, { title: 'Room', elements }, false, now);
    const kept = findVersion(store, id, now.toISOString())!;
    expect(kept.title).toBe('Room');
    expect(kept.sidecar.lang).toEqual({ '2': 'ta' });
    expect(versionElements(kept).map(({ type, text, lang }) => ({ type, text, lang }))).toEqual(
      elements,
    );
    expect(findVersion(store, id, '2020-01-01T00:00:00.000Z')).toBeNull();
  });

  it('keeps only the new version when the store is full, and nothing when even that fails', () => {
    const { store, storage } = fresh();
    const big = 'x'.repeat(3000);
    storage.setItem(
      versionsKey(id),
      JSON.stringify([
        version('2026-03-05T08:00:00.000Z', big),
        version('2026-03-05T09:00:00.000Z'),
      ]),
    );
    storage.fillUp();
    const now = at('2026-03-05T10:00:00.000Z');
    expect(keepVersion(store, id, script('t', 'INT. SMALL'), false, now)).toBe(true);
    expect(listVersions(store, id).map((v) => v.at)).toEqual([now.toISOString()]);

    storage.fillUp();
    const before = storage.getItem(versionsKey(id));
    const later = at('2026-03-05T11:00:00.000Z');
    expect(keepVersion(store, id, script('t', 'INT. MUCH LARGER ROOM', big), false, later)).toBe(
      false,
    );
    expect(storage.getItem(versionsKey(id))).toBe(before);
  });

  it.each([
    ['not JSON', '{oops'],
    ['an object', '{"at":"2026-03-05T10:00:00.000Z"}'],
    ['items of the wrong shape', '[1, "x", {"at": 5, "fountain": "A"}, null]'],
  ])('reads a store holding %s as empty, and the next version overwrites it', (_, text) => {
    const { store, storage } = fresh();
    storage.setItem(versionsKey(id), text);
    expect(listVersions(store, id)).toEqual([]);
    expect(keepVersion(store, id, script('t', 'INT. A'))).toBe(true);
    expect(listVersions(store, id)).toHaveLength(1);
  });
});

describe('pruning', () => {
  const now = at('2026-03-05T12:00:00.000Z');

  it('drops the oldest of 25 versions from today', () => {
    const list = Array.from({ length: 25 }, (_, i) =>
      version(new Date(Date.parse('2026-03-05T09:00:00.000Z') + i * 60_000).toISOString()),
    );
    const pruned = pruneVersions([...list].reverse(), now);
    expect(pruned).toHaveLength(24);
    expect(pruned[0]!.at).toBe(list[1]!.at);
    expect(pruned[23]!.at).toBe(list[24]!.at);
  });

  it('keeps only the last version of each day older than 24 hours', () => {
    const list = [
      version('2026-03-02T09:00:00.000Z'),
      version('2026-03-02T17:00:00.000Z'),
      version('2026-03-03T08:00:00.000Z'),
      // Within 24 hours: both stay although they share a date.
      version('2026-03-04T13:00:00.000Z'),
      version('2026-03-04T14:00:00.000Z'),
    ];
    expect(pruneVersions(list, now).map((v) => v.at)).toEqual([
      '2026-03-02T17:00:00.000Z',
      '2026-03-03T08:00:00.000Z',
      '2026-03-04T13:00:00.000Z',
      '2026-03-04T14:00:00.000Z',
    ]);
  });

  it('drops the oldest while the stored text is too long, but never the last one', () => {
    const huge = 'y'.repeat(kMaxStoredChars / 2);
    const list = [
      version('2026-03-05T09:00:00.000Z', huge),
      version('2026-03-05T10:00:00.000Z', huge),
      version('2026-03-05T11:00:00.000Z', huge),
    ];
    expect(pruneVersions(list, now).map((v) => v.at)).toEqual(['2026-03-05T11:00:00.000Z']);
    const alone = [version('2026-03-05T11:00:00.000Z', huge + huge)];
    expect(pruneVersions(alone, now)).toHaveLength(1);
  });

  it('keeps versions whose stored text is exactly the limit, and drops one at a character more', () => {
    const at = ['2026-03-05T09:00:00.000Z', '2026-03-05T10:00:00.000Z', '2026-03-05T11:00:00.000Z'];
    const sized = (extra: number) => {
      const base = at.map((when) => version(when, ''));
      const fill = kMaxStoredChars - JSON.stringify(base).length + extra;
      const third = Math.floor(fill / 3);
      return at.map((when, i) => version(when, 'y'.repeat(i === 0 ? fill - 2 * third : third)));
    };
    const exact = sized(0);
    expect(JSON.stringify(exact)).toHaveLength(kMaxStoredChars);
    expect(pruneVersions(exact, now)).toHaveLength(3);
    expect(pruneVersions(sized(1), now).map((v) => v.at)).toEqual(at.slice(1));
  });
});

describe('storing versions that came with a file', () => {
  it('stores them pruned and oldest first, nothing for none, and ignores a refusal', () => {
    const { store, storage } = fresh();
    storeVersions(store, id, []);
    expect(storage.getItem(versionsKey(id))).toBeNull();

    const now = at('2026-03-05T12:00:00.000Z');
    storeVersions(
      store,
      id,
      [
        version('2026-03-05T11:00:00.000Z'),
        version('2026-03-01T10:00:00.000Z'),
        version('2026-03-01T09:00:00.000Z'),
      ],
      now,
    );
    expect(versionsOldestFirst(store, id).map((v) => v.at)).toEqual([
      '2026-03-01T10:00:00.000Z',
      '2026-03-05T11:00:00.000Z',
    ]);

    const full = fresh(10);
    expect(() =>
      storeVersions(full.store, id, [version('2026-03-05T11:00:00.000Z')]),
    ).not.toThrow();
    expect(full.storage.getItem(versionsKey(id))).toBeNull();
  });

  it('turns a history entry into a version with body text and language map', () => {
    const { store } = fresh();
    storeHistory(
      store,
      id,
      [
        {
          at: '2026-03-05T11:00:00.000Z',
          title: 'Old title',
          script: [
            { type: 'scene_heading', text: 'INT. BUS' },
            { type: 'action', text: 'மழை', lang: 'ta' },
          ],
        },
      ],
      at('2026-03-05T12:00:00.000Z'),
    );
    const [kept] = versionsOldestFirst(store, id);
    expect(kept).toMatchObject({ at: '2026-03-05T11:00:00.000Z', title: 'Old title' });
    expect(kept!.fountain).toContain('INT. BUS');
    expect(kept!.sidecar.lang).toEqual({ '1': 'ta' });
  });
});

describe('texts', () => {
  const now = at('2026-03-05T12:00:00.000Z');
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();

  it.each([
    [30_000, 'just now'],
    [89_000, '1m ago'],
    [59 * 60_000, '59m ago'],
    [59 * 60_000 + 40_000, '1h ago'],
    [155 * 60_000, '3h ago'],
    [23 * 3_600_000 + 29 * 60_000, '23h ago'],
    [-120_000, 'just now'],
  ])('a version %i ms old reads %s', (ms, text) => {
    expect(relativeTime(ago(ms), now, 'en-GB')).toBe(text);
  });

  it('names the day and short month beyond a day', () => {
    expect(relativeTime('2026-03-03T12:00:00.000Z', now, 'en-GB')).toMatch(/^3 Mar$/);
  });

  it.each([
    [400, '1k'],
    [0, '1k'],
    [1499, '1k'],
    [1500, '2k'],
    [24_400, '24k'],
  ])('%i characters read %s', (size, text) => {
    expect(sizeText(size)).toBe(text);
  });
});
