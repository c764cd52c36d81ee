// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { makeCursor, useCursor, type Cursor } from './cursor';

describe('the cursor store', () => {
  const mount = document.createElement('div');
  afterEach(() => act(() => render(null, mount)));

  it('re-renders its readers on a move, not on the same place again, and not its owner', () => {
    const cursor = makeCursor();
    const seen: string[] = [];
    let ownerRenders = 0;
    function Reader({ cursor }: { cursor: Cursor }) {
      const { type, text, index } = useCursor(cursor);
      seen.push(`${type}:${text}:${index}`);
      return null;
    }
    function Owner() {
      ownerRenders++;
      return <Reader cursor={cursor} />;
    }
    act(() => render(<Owner />, mount));
    act(() => cursor.set({ type: 'character', text: 'RA', index: 4 }));
    act(() => cursor.set({ type: 'character', text: 'RA', index: 4 }));
    act(() => cursor.set({ type: 'character', text: 'RAV', index: 4 }));
    expect(seen).toEqual(['null::-1', 'character:RA:4', 'character:RAV:4']);
    expect(ownerRenders).toBe(1);
  });

  it('catches up with a move made before its reader subscribed', () => {
    const cursor = makeCursor();
    const seen: string[] = [];
    function Reader() {
      const { text } = useCursor(cursor);
      seen.push(text);
      // Moves during the first render, before the effect that subscribes has run.
      if (seen.length === 1) cursor.set({ type: 'action', text: 'moved', index: 0 });
      return null;
    }
    act(() => render(<Reader />, mount));
    expect(seen.at(-1)).toBe('moved');
  });
});
