// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import type { Element } from '../engine/types';
import { clipboard, cursorAt, el, makeEditor, press, startEngine, type } from './testing';

beforeAll(startEngine);

const blue = { id: 1, name: 'Blue', color: '#8eb8e5', date: '2026-12-16' };
const pink = { id: 2, name: 'Pink', color: '#f4a7c3', date: '2026-12-17' };

const script = (): Element[] => [
  el('scene_heading', 'INT. ROOM - DAY'),
  el('action', 'Ravi waits.'),
  el('character', 'RAVI'),
  el('dialogue', 'Still here.'),
  el('action', 'The bus comes.'),
];

/** Each element's mark as `text:revision`, with `^set` where a deletion went before it. */
const marks = (elements: readonly Element[]) =>
  elements.map(
    (e) =>
      `${e.text}:${e.revision ?? '-'}${e.deletedBefore === undefined ? '' : `^${e.deletedBefore}`}`,
  );

function inRevision(current: number | null, initial = script()) {
  const editor = makeEditor(initial);
  editor.setRevisionMode({ sets: [blue, pink], current });
  return editor;
}

describe('revision mode', () => {
  it.each([
    [
      'typing in an element',
      (editor: ReturnType<typeof makeEditor>) => (cursorAt(editor, 1, -1), type(editor, ' Long.')),
      ['INT. ROOM - DAY:-', 'Ravi waits. Long.:1', 'RAVI:-', 'Still here.:-', 'The bus comes.:-'],
    ],
    [
      'a new element after one',
      (editor: ReturnType<typeof makeEditor>) => (
        cursorAt(editor, 3, -1),
        press(editor, 'Enter'),
        type(editor, 'Who?')
      ),
      [
        'INT. ROOM - DAY:-',
        'Ravi waits.:-',
        'RAVI:-',
        'Still here.:-',
        'Who?:1',
        'The bus comes.:-',
      ],
    ],
    [
      'a change of type',
      (editor: ReturnType<typeof makeEditor>) => (
        cursorAt(editor, 4, 0),
        editor.setType('transition')
      ),
      ['INT. ROOM - DAY:-', 'Ravi waits.:-', 'RAVI:-', 'Still here.:-', 'The bus comes.:1'],
    ],
    [
      'elements deleted',
      (editor: ReturnType<typeof makeEditor>) => (
        cursorAt(editor, 1, -1, [3, 11]),
        press(editor, 'Backspace')
      ),
      ['INT. ROOM - DAY:-', 'Ravi waits.:-', 'The bus comes.:-^1'],
    ],
  ])('marks exactly what changed: %s', (_name, change, expected) => {
    const editor = inRevision(1);
    change(editor);
    expect(marks(editor.elements())).toEqual(expected);
    editor.destroy();
  });

  it('marks nothing outside revision mode, and keeps the marks already there', () => {
    const initial = script();
    initial[2] = { ...initial[2]!, revision: 2 };
    const editor = inRevision(null, initial);
    cursorAt(editor, 1, -1);
    type(editor, ' Long.');
    press(editor, 'Enter');
    expect(marks(editor.elements())).toEqual([
      'INT. ROOM - DAY:-',
      'Ravi waits. Long.:-',
      ':-',
      'RAVI:2',
      'Still here.:-',
      'The bus comes.:-',
    ]);
    editor.destroy();
  });

  it('takes the mark back with the change on undo, and draws a bar per marked element', () => {
    const editor = inRevision(2);
    cursorAt(editor, 3, -1);
    type(editor, ' Still.');
    const bars = () =>
      [...editor.view.dom.querySelectorAll<HTMLElement>('.revision-bar')].map((bar) => [
        bar.closest('.el')!.textContent,
        bar.title,
        bar.style.getPropertyValue('--revision-colour'),
      ]);
    expect(bars()).toEqual([['Still here. Still.', 'Pink', '#f4a7c3']]);
    editor.undo();
    expect(marks(editor.elements())).toEqual(marks(script()));
    expect(bars()).toEqual([]);
    editor.destroy();
  });
});

describe('the end of the script', () => {
  it('keeps a deletion of the last elements on the document, and undo takes it back', () => {
    const told: (number | null)[] = [];
    const editor = makeEditor(script(), { onDeletedAtEnd: (set) => told.push(set) });
    editor.setRevisionMode({ sets: [blue, pink], current: 2 });
    cursorAt(editor, 2, -1, [4, -1]);
    press(editor, 'Backspace');
    expect(marks(editor.elements())).toEqual(['INT. ROOM - DAY:-', 'Ravi waits.:-', 'RAVI:-']);
    expect(told).toEqual([2]);
    editor.undo();
    expect(marks(editor.elements())).toEqual(marks(script()));
    expect(told).toEqual([2, null]);
    editor.destroy();
  });

  it('marks pasted elements with the current set', () => {
    const editor = inRevision(1);
    cursorAt(editor, 1, -1);
    press(editor, 'Enter');
    const text = 'EXT. ROAD - DAY\n\nDust.';
    editor.view.pasteText(text, clipboard({ 'text/plain': text }));
    expect(marks(editor.elements()).filter((m) => m.endsWith(':1'))).toEqual([
      'EXT. ROAD - DAY:1',
      'Dust.:1',
    ]);
    editor.destroy();
  });

  it('takes a comparison end mark and clears it in undoable steps', () => {
    const editor = inRevision(null);
    editor.adoptElements(editor.elements(), true, 1);
    expect(editor.view.state.doc.attrs.deletedAtEnd).toBe(1);
    editor.adoptElements(editor.elements(), true, null);
    expect(editor.view.state.doc.attrs.deletedAtEnd).toBe(null);
    editor.undo();
    expect(editor.view.state.doc.attrs.deletedAtEnd).toBe(1);
    editor.destroy();
  });
});

describe('taking the engine answer', () => {
  it('changes only the differing elements, in one undo step that revision mode leaves alone', () => {
    const editor = inRevision(1);
    const marked = editor.elements().map((e, i) => (i % 2 === 0 ? { ...e, revision: 2 } : e));
    editor.adoptElements(marked);
    expect(marks(editor.elements())).toEqual([
      'INT. ROOM - DAY:2',
      'Ravi waits.:-',
      'RAVI:2',
      'Still here.:-',
      'The bus comes.:2',
    ]);
    editor.undo();
    expect(marks(editor.elements())).toEqual(marks(script()));
    editor.destroy();
  });
});

describe('locked scene numbers', () => {
  it('takes the written numbers outside the undo history, so undo cannot part them from the lock', () => {
    const editor = makeEditor(script());
    cursorAt(editor, 1, -1);
    type(editor, ' Long.');
    const numbered = editor.elements().map((e, i) => (i === 0 ? { ...e, number: '1' } : e));
    editor.adoptElements(numbered, false);
    editor.undo();
    expect(
      editor
        .elements()
        .map((e) => `${e.number ?? ''} ${e.text}`)
        .slice(0, 2),
    ).toEqual(['1 INT. ROOM - DAY', ' Ravi waits.']);
    editor.destroy();
  });

  it('leaves a deleted numbered scene as its OMITTED heading, undone in one step', () => {
    const initial = [
      el('scene_heading', 'INT. ONE', { number: '1' }),
      el('action', 'First.'),
      el('scene_heading', 'INT. TWO', { number: '2' }),
      el('action', 'Second.'),
      el('scene_heading', 'INT. THREE', { number: '3' }),
      el('action', 'Third.'),
    ];
    const editor = makeEditor(initial);
    editor.setNumbersLocked(true);
    cursorAt(editor, 1, -1, [3, 7]);
    press(editor, 'Backspace');
    const shape = () => editor.elements().map((e) => `${e.number ?? ''} ${e.text}`);
    expect(shape()).toEqual(['1 INT. ONE', ' First.', '2 OMITTED', '3 INT. THREE', ' Third.']);
    editor.undo();
    expect(shape()).toEqual(initial.map((e) => `${e.number ?? ''} ${e.text}`));
    editor.destroy();
  });
});
