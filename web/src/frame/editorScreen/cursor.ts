/**
 * Where the cursor is: the current element's type, text and index. It changes on every
 * keystroke, so it lives outside the screen's state: only what shows it (the suggestions, the
 * element bar, the status line's element) re-renders, before the frame is painted.
 */
import { useSyncExternalStore } from 'preact/compat';
import { useMemo } from 'preact/hooks';
import type { CurrentElement } from '../../editor/editor';

export interface Cursor {
  get(): CurrentElement;
  set(next: CurrentElement): void;
  subscribe(listener: () => void): () => void;
}

const same = (a: CurrentElement, b: CurrentElement) =>
  a.type === b.type && a.text === b.text && a.index === b.index;

export function makeCursor(): Cursor {
  let value: CurrentElement = { type: null, text: '', index: -1 };
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      if (same(value, next)) return;
      value = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** One cursor for the life of the screen. */
export function useCursorStore(): Cursor {
  return useMemo(makeCursor, []);
}

/** The cursor as it is now; the component re-renders whenever it moves. */
export function useCursor(cursor: Cursor): CurrentElement {
  return useSyncExternalStore(cursor.subscribe, cursor.get);
}
