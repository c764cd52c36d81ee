// @vitest-environment jsdom
// The timed writes (after opening, at a pause, while the writer types on) go through the
// background engine; what the page writes itself at a flush or a close always wins over a
// record still being built.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Saved } from '../engine/background';
import type { ScriptDocument } from '../engine/types';
import { saveScript, writeSaved } from './library';
import type { Store } from '../host/store';
import { flushPage } from '../safety/flush';
import {
  kLongestJournaledWaitMs,
  kLongestSaveWaitMs,
  kSaveDelayMs,
  useLibrarySave,
  type BindClose,
} from './useLibrarySave';

interface Build {
  document: ScriptDocument;
  stored: string | null;
  answer: (saved: Saved) => Promise<void>;
  fail: () => Promise<void>;
}
const builds: Build[] = [];

vi.mock('../engine/background', () => ({
  backgroundEngine: () => ({
    saveRecord: (_id: string, document: ScriptDocument, _time: string, stored: string | null) =>
      new Promise<Saved>((resolve, reject) => {
        builds.push({
          document,
          stored,
          answer: async (saved) => {
            resolve(saved);
            await Promise.resolve();
          },
          fail: async () => {
            reject(new Error('worker gone'));
            await Promise.resolve();
          },
        });
      }),
  }),
}));
vi.mock('./library', () => ({
  saveScript: vi.fn(),
  writeSaved: vi.fn(),
  recordKey: (id: string) => `record.${id}`,
}));
const wroteHere = vi.mocked(saveScript);
const wroteBuilt = vi.mocked(writeSaved);

let record: string | null = 'stored record';
const store = { read: () => record } as unknown as Store;
const doc = (title: string): ScriptDocument => ({ title, elements: [] });
const built = (title: string): Saved => ({
  record: `record of ${title}`,
  entry: { id: 'a', title, savedAt: '', scenes: 0, elementCount: 0, estMinutes: 1 },
});

function Screen(props: { document: ScriptDocument; bindClose: BindClose }) {
  useLibrarySave(store, 'a', props.document, props.bindClose);
  return null;
}

describe('library save in the background', () => {
  let mount: HTMLElement;
  let close: (() => void) | null;
  const bindClose: BindClose = (fn) => {
    close = fn;
  };
  const show = (document: ScriptDocument) =>
    act(() => render(<Screen document={document} bindClose={bindClose} />, mount));
  /** Changes the script every 300 ms, never pausing long enough for a write, until one is due. */
  const typeOn = (title: string) => {
    for (let at = 0; at < kLongestSaveWaitMs - 200; at += 300) {
      show(doc(`${title}${at}`));
      vi.advanceTimersByTime(300);
    }
    // The last change comes 200 ms before the longest wait is over, when the write is due.
    show(doc(title));
    vi.advanceTimersByTime(200);
  };
  const writes = () => [
    ...wroteHere.mock.calls.map(([, , document]) => `here:${document.title}`),
    ...wroteBuilt.mock.calls.map(([, , , saved]) => `built:${saved.entry.title}`),
  ];

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date', 'performance'] });
    wroteHere.mockReset();
    wroteBuilt.mockReset();
    builds.length = 0;
    record = 'stored record';
    mount = document.createElement('div');
    close = null;
  });
  afterEach(() => {
    act(() => render(null, mount));
    vi.useRealTimers();
  });

  it('writes the record the background built from the stored one, once it arrives', async () => {
    typeOn('one');
    expect(builds.map((b) => [b.document.title, b.stored])).toEqual([['one', 'stored record']]);
    expect(writes()).toEqual([]);
    await builds[0]!.answer(built('one'));
    expect(writes()).toEqual(['built:one']);
    // Nothing changed since: leaving the screen has nothing to write.
    act(() => render(null, mount));
    expect(writes()).toEqual(['built:one']);
  });

  it('stores a record built while the writer types once they stop, or after 1.5 s (10 s when journaled) of typing on', async () => {
    const key = () => window.dispatchEvent(new KeyboardEvent('keydown'));
    typeOn('one');
    key();
    await builds[0]!.answer(built('one'));
    vi.advanceTimersByTime(140);
    expect(writes()).toEqual([]);
    vi.advanceTimersByTime(10);
    expect(writes()).toEqual(['built:one']);

    typeOn('two');
    key();
    await builds[1]!.answer(built('two'));
    for (let at = 0; at < 1400; at += 100) {
      key();
      vi.advanceTimersByTime(100);
    }
    expect(writes()).toEqual(['built:one']);
    key();
    vi.advanceTimersByTime(100);
    expect(writes()).toEqual(['built:one', 'built:two']);

    // A record the worker kept in the journal is safe there: it waits longer for a pause.
    typeOn('three');
    key();
    await builds[2]!.answer({ ...built('three'), journaled: true });
    const typeFor = (ms: number) => {
      for (let at = 0; at < ms; at += 100) {
        key();
        vi.advanceTimersByTime(100);
      }
    };
    typeFor(kLongestJournaledWaitMs - 100);
    expect(writes()).toEqual(['built:one', 'built:two']);
    typeFor(100);
    expect(writes()).toEqual(['built:one', 'built:two', 'built:three']);
  });

  it('builds the writes after opening and at a pause in the background', async () => {
    show(doc('opened'));
    vi.advanceTimersByTime(kSaveDelayMs);
    expect(builds.map((b) => b.document.title)).toEqual(['opened']);
    await builds[0]!.answer(built('opened'));
    show(doc('changed'));
    vi.advanceTimersByTime(kSaveDelayMs - 1);
    expect(builds).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(builds.map((b) => b.document.title)).toEqual(['opened', 'changed']);
    expect(writes()).toEqual(['built:opened']);
    await builds[1]!.answer(built('changed'));
    expect(writes()).toEqual(['built:opened', 'built:changed']);
  });

  it('lets a change made while a pause is being built write its own record after it', async () => {
    show(doc('paused'));
    vi.advanceTimersByTime(kSaveDelayMs);
    show(doc('typed again'));
    vi.advanceTimersByTime(kSaveDelayMs);
    // The older build answers last and is dropped; the newer one is written.
    await builds[1]!.answer(built('typed again'));
    await builds[0]!.answer(built('paused'));
    expect(writes()).toEqual(['built:typed again']);
  });

  it('lets a flush or a close write the latest at once and drops the late record', async () => {
    for (const leave of [() => flushPage(window), () => close!()]) {
      wroteHere.mockReset();
      wroteBuilt.mockReset();
      builds.length = 0;
      typeOn('typed');
      show(doc('typed on'));
      act(() => void leave());
      expect(writes()).toEqual(['here:typed on']);
      await builds[0]!.answer(built('typed'));
      expect(writes()).toEqual(['here:typed on']);
      act(() => render(null, mount));
    }
  });

  it('writes on the page when the build fails or the record changed meanwhile', async () => {
    typeOn('one');
    await builds[0]!.fail();
    expect(writes()).toEqual(['here:one']);

    typeOn('two');
    record = 'written by someone else';
    await builds[1]!.answer(built('two'));
    expect(writes()).toEqual(['here:one', 'here:two']);
  });
});
