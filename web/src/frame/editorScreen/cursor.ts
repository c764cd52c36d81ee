/**
 * Where the cursor is: the current element's type, text and index. It changes on every
 * keystroke, so it lives outside the screen's state: only what shows it (the suggestions, the
 * element bar, the status line's element) re-renders, before the frame is painted.
 */
import { useMemo } from 'preact/hooks';
import type { CurrentElement } from '../../editor/editor';
import { makeLive, useLive, type Live } from '../../host/live';

export type Cursor = Live<CurrentElement>;

const same = (a: CurrentElement, b: CurrentElement) =>
  a.type === b.type && a.text === b.text && a.index === b.index;

export const makeCursor = (): Cursor => makeLive({ type: null, text: '', index: -1 }, same);

/** One cursor for the life of the screen. */
export function useCursorStore(): Cursor {
  return useMemo(makeCursor, []);
}

/** The cursor as it is now; the component re-renders whenever it moves. */
export const useCursor: (cursor: Cursor) => CurrentElement = useLive;
