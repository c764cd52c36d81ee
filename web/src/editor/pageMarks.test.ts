// @vitest-environment jsdom
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { estimatedPageBreaks } from '../engine';
import type { Element } from '../engine/types';
import { breakSignature, kEstimateDelayMs } from './pageMarks';
import { clipboard, cursorAt, el, makeEditor, press, startEngine, type } from './testing';

beforeAll(startEngine);

/** A script of `scenes` scenes, each a heading and a long action: about 3 pages per 10. */
function script(scenes: number): Element[] {
  const long = 'word '.repeat(70).trim();
  return Array.from({ length: scenes }, (_, i) => [
    el('scene_heading', `INT. ROOM ${i + 1}`),
    el('action', long),
  ]).flat();
}

const labels = (root: HTMLElement) =>
  [...root.querySelectorAll('.page-mark-label')].map((label) => label.textContent);
const numbers = (root: HTMLElement) =>
  [...root.querySelectorAll('.scene-number')].map((mark) => mark.textContent);

describe('page marks', () => {
  it('writes signatures by kind', () => {
    expect(breakSignature([], true)).toBe('=');
    expect(
      breakSignature(
        [
          { element: 4, page: 2 },
          { element: 9, page: 3 },
        ],
        false,
      ),
    ).toBe('~4:2,9:3');
  });

  it('shows no marks on a one-page script', () => {
    const editor = makeEditor(script(2));
    expect(labels(editor.view.dom)).toEqual([]);
    editor.destroy();
  });

  it('draws the estimate first, then exact breaks, which typing carries along', () => {
    const elements = script(20);
    const estimate = estimatedPageBreaks(elements);
    expect(estimate.length).toBeGreaterThan(1);
    const editor = makeEditor(elements);
    expect(labels(editor.view.dom)).toEqual(estimate.map((b) => `≈ page ${b.page}`));

    editor.setExactBreaks([
      { element: 10, page: 2 },
      { element: 22, page: 3 },
    ]);
    expect(labels(editor.view.dom)).toEqual(['page 2', 'page 3']);
    const drawn = editor.view.dom.querySelector('.page-mark');
    // The mark opens the block of element 10.
    expect(drawn?.parentElement?.textContent).toContain('INT. ROOM 6');

    // The same breaks again redraw nothing; typing keeps the exact marks where they were.
    editor.setExactBreaks([
      { element: 10, page: 2 },
      { element: 22, page: 3 },
    ]);
    cursorAt(editor, 0, -1);
    press(editor, 'Enter');
    type(editor, 'a new action line');
    expect(editor.view.dom.querySelector('.page-mark')).toBe(drawn);
    expect(labels(editor.view.dom)).toEqual(['page 2', 'page 3']);
    expect(drawn?.parentElement?.textContent).toContain('INT. ROOM 6');
    editor.destroy();
  });

  it('takes a new estimate once typing pauses', () => {
    vi.useFakeTimers();
    try {
      const editor = makeEditor(script(20));
      const before = labels(editor.view.dom);
      const more = Array.from(
        { length: 20 },
        (_, i) => `INT. HALL ${i}\n\n${'word '.repeat(70)}\n\n`,
      );
      editor.view.pasteText(more.join(''), clipboard({ 'text/plain': more.join('') }));
      vi.advanceTimersByTime(kEstimateDelayMs - 1);
      expect(labels(editor.view.dom)).toEqual(before);
      vi.advanceTimersByTime(1);
      expect(labels(editor.view.dom).length).toBeGreaterThan(before.length);
      editor.destroy();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('scene numbers', () => {
  it('numbers headings and renumbers only when headings move', () => {
    const editor = makeEditor([
      el('scene_heading', 'INT. A'),
      el('action', 'x'),
      el('scene_heading', 'EXT. B'),
    ]);
    expect(numbers(editor.view.dom)).toEqual(['1', '2']);
    const second = editor.view.dom.querySelectorAll('.scene-number')[1];
    cursorAt(editor, 2, -1);
    type(editor, ' - NIGHT');
    expect(editor.view.dom.querySelectorAll('.scene-number')[1]).toBe(second);

    cursorAt(editor, 1, 0);
    press(editor, 'Enter'); // leaves an empty action above, the cursor stays with "x"
    press(editor, 'Mod-1');
    expect(editor.elements().map((e) => e.type)).toEqual([
      'scene_heading',
      'action',
      'scene_heading',
      'scene_heading',
    ]);
    expect(numbers(editor.view.dom)).toEqual(['1', '2', '3']);
    editor.destroy();
  });

  it('shows the printed numbers: a written one, and none on a heading in the boneyard', () => {
    vi.useFakeTimers();
    try {
      const editor = makeEditor([
        { ...el('scene_heading', 'INT. A'), number: '12A' },
        el('action', '/*'),
        el('scene_heading', 'INT. CUT'),
        el('action', '*/'),
        el('scene_heading', 'EXT. B'),
      ]);
      expect(numbers(editor.view.dom)).toEqual(['12A', '13']);
      expect(editor.elements()[0]!.number).toBe('12A');
      // Typing over the boneyard's opening brings the heading back once typing pauses.
      cursorAt(editor, 1, 0, [1, 2]);
      type(editor, 'Open.');
      expect(numbers(editor.view.dom)).toEqual(['12A', '13']);
      vi.advanceTimersByTime(kEstimateDelayMs + 10);
      expect(numbers(editor.view.dom)).toEqual(['12A', '13', '14']);
      editor.destroy();
    } finally {
      vi.useRealTimers();
    }
  });
});
