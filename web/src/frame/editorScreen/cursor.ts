/**
 * Where the cursor is: the current element's type, text and index. It changes on every
 * keystroke, so it lives outside the screen's state: only what shows it (the suggestions, the
 * element bar, the status line's element) re-renders, before the frame is painted.
 */
import { useEffect, useMemo, useState } from 'preact/hooks';
import type { ElementType } from '../../engine/types';

export interface Current {
  type: ElementType | null;
  text: string;
  index: number;
}

export interface Cursor {
  get(): Current;
  set(next: Current): void;
  subscribe(listener: () => void): () => void;
}

export const kNowhere: Current = { type: null, text: '', index: -1 };

const same = (a: Current, b: Current) =>
  a.type === b.type && a.text === b.text && a.index === b.index;

export function makeCursor(initial: Current = kNowhere): Cursor {
  let value = initial;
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
  return useMemo(() => makeCursor(), []);
}

/** The cursor as it is now; the component re-renders whenever it moves. */
export function useCursor(cursor: Cursor): Current {
  const [value, setValue] = useState(cursor.get);
  useEffect(() => {
    const follow = () => setValue(cursor.get());
    // A move between the first render and this subscription is caught up here.
    follow();
    return cursor.subscribe(follow);
  }, [cursor]);
  return value;
}
