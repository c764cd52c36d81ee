// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ScriptDocument } from '../engine/types';
import { saveScript } from './library';
import type { Store } from './store';
import { useLibrarySave, type BindClose } from './useLibrarySave';

vi.mock('./library', () => ({ saveScript: vi.fn() }));
const saved = vi.mocked(saveScript);

const store = {} as Store;
const doc = (title: string): ScriptDocument => ({ title, elements: [] });

function Screen(props: { id: string; document: ScriptDocument; bindClose: BindClose }) {
  useLibrarySave(store, props.id, props.document, props.bindClose);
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
  afterEach(() => vi.useRealTimers());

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
});
