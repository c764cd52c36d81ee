// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ScriptDocument } from '../engine/types';
import { saveScript } from './library';
import type { Store } from '../host/store';
import { flushPage } from '../safety/flush';
import {
  kLongestSaveWaitMs,
  kSaveDelayMs,
  useLibrarySave,
  type BindClose,
  type LibrarySave,
} from './useLibrarySave';

vi.mock('./library', () => ({ saveScript: vi.fn() }));
const saved = vi.mocked(saveScript);

const store = {} as Store;
const doc = (title: string): ScriptDocument => ({ title, elements: [] });

let shown: LibrarySave | null = null;

function Screen(props: { id: string; document: ScriptDocument; bindClose: BindClose }) {
  shown = useLibrarySave(store, props.id, props.document, props.bindClose);
  return null;
}

describe('library save timer', () => {
  let mount: HTMLElement;
  let close: (() => void) | null;
  const bindClose: BindClose = (fn) => {
    close = fn;
  };
  const show = (id: string, document: ScriptDocument) =>
    act(() => render(<Screen id={id} document={document} bindClose={bindClose} />, mount));
  const titles = () => saved.mock.calls.map(([, id, document]) => `${id}:${document.title}`);

  beforeEach(() => {
    vi.useFakeTimers();
    saved.mockReset();
    mount = document.createElement('div');
    close = null;
  });
  afterEach(() => {
    act(() => render(null, mount));
    vi.useRealTimers();
  });

  it('saves 400 ms after opening and after the latest of several changes', () => {
    show('a', doc('one'));
    vi.advanceTimersByTime(399);
    expect(titles()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(titles()).toEqual(['a:one']);

    show('a', doc('two'));
    vi.advanceTimersByTime(300);
    show('a', doc('three'));
    vi.advanceTimersByTime(399);
    expect(titles()).toEqual(['a:one']);
    vi.advanceTimersByTime(1);
    expect(titles()).toEqual(['a:one', 'a:three']);
  });

  it('writes at once when closed, exactly once, and not again when the timer would fire', () => {
    show('a', doc('draft'));
    expect(close).not.toBeNull();
    close!();
    expect(titles()).toEqual(['a:draft']);
    act(() => render(null, mount));
    vi.advanceTimersByTime(1000);
    expect(titles()).toEqual(['a:draft']);
    expect(close).toBeNull();
  });

  it('keeps saving changes when a close was not followed by leaving', () => {
    show('a', doc('one'));
    close!();
    show('a', doc('two'));
    vi.advanceTimersByTime(400);
    act(() => render(null, mount));
    expect(titles()).toEqual(['a:one', 'a:two']);
  });

  it('writes on unmount when the root did not close it first, and survives a refused write', () => {
    saved.mockImplementation(() => {
      throw new Error('full');
    });
    show('a', doc('x'));
    expect(() => act(() => render(null, mount))).not.toThrow();
    expect(titles()).toEqual(['a:x']);
  });

  it('writes within 2 s of the first change while changes never pause for 400 ms', () => {
    show('a', doc('open'));
    vi.advanceTimersByTime(kSaveDelayMs);
    saved.mockReset();
    // A key every 60 ms for 5 s: each change restarts the short wait, never the longest one.
    const at: number[] = [];
    for (let t = 60; t <= 5000; t += 60) {
      show('a', doc(`key ${t}`));
      const before = saved.mock.calls.length;
      vi.advanceTimersByTime(60);
      if (saved.mock.calls.length > before) at.push(t);
    }
    expect(at.length).toBeGreaterThanOrEqual(2);
    expect(at[0]).toBeLessThanOrEqual(60 + kLongestSaveWaitMs);
    for (let i = 1; i < at.length; i++) {
      expect(at[i] - at[i - 1]).toBeLessThanOrEqual(kLongestSaveWaitMs + 60);
    }
  });

  it('writes at once when the page is hidden, unloaded or flushed, and only what is unwritten', async () => {
    show('a', doc('one'));
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    expect(titles()).toEqual(['a:one']);
    window.dispatchEvent(new Event('pagehide'));
    expect(titles()).toEqual(['a:one']); // nothing new since

    show('a', doc('two'));
    window.dispatchEvent(new Event('pagehide'));
    expect(titles()).toEqual(['a:one', 'a:two']);

    show('a', doc('three'));
    await flushPage(window);
    expect(titles()).toEqual(['a:one', 'a:two', 'a:three']);
    delete (document as { visibilityState?: unknown }).visibilityState;
    act(() => render(null, mount));
    window.dispatchEvent(new Event('pagehide'));
    expect(titles()).toEqual(['a:one', 'a:two', 'a:three']);
  });

  it('says the store refused a write until a later write goes through', () => {
    saved.mockImplementation(() => {
      throw new Error('quota exceeded');
    });
    show('a', doc('one'));
    act(() => void vi.advanceTimersByTime(kSaveDelayMs));
    expect(shown?.refused).toBe(true);
    let answer = true;
    act(() => void (answer = shown!.saveNow()));
    expect(answer).toBe(false);
    expect(shown?.refused).toBe(true);

    saved.mockReset();
    show('a', doc('two'));
    act(() => void vi.advanceTimersByTime(kSaveDelayMs));
    expect(titles()).toEqual(['a:two']);
    expect(shown?.refused).toBe(false);
  });
});
