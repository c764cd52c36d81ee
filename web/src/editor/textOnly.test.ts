// @vitest-environment jsdom
import { EditorState, TextSelection, type Transaction } from 'prosemirror-state';
import { beforeAll, describe, expect, it } from 'vitest';
import { dualSideOf } from './dualPlugin';
import { docFromElements, editorSchema } from './schema';
import { textOnlyChanges } from './textOnly';
import { cursorAt, el, makeEditor, press, startEngine, type } from './testing';

beforeAll(startEngine);

describe('textOnlyChanges', () => {
  // Blocks: "Hello" at 0..7, "" at 7..9, "Hi" at 9..13; built once the engine is up.
  const start = () =>
    EditorState.create({
      doc: docFromElements(editorSchema(), [
        el('action', 'Hello'),
        el('action', ''),
        el('dialogue', 'Hi'),
      ]),
    });
  const cases: [string, (tr: Transaction) => Transaction, number[] | null][] = [
    ['typing inside an element', (tr) => tr.insertText('x', 3), [3]],
    ['typing into an empty element', (tr) => tr.insertText('x', 8), [8]],
    ['deleting inside an element', (tr) => tr.delete(2, 4), [2]],
    ['two edits in different elements', (tr) => tr.insertText('a', 1).insertText('b', 11), [1, 11]],
    ['deleting across elements', (tr) => tr.delete(4, 11), null],
    ['splitting an element', (tr) => tr.split(3), null],
    ['changing a type', (tr) => tr.setNodeMarkup(0, tr.doc.type.schema.nodes.dialogue), null],
    ['changing an attribute', (tr) => tr.setNodeAttribute(0, 'dual', true), null],
    ['removing an element', (tr) => tr.delete(7, 9), null],
  ];
  it.each(cases)('%s', (_name, edit, expected) => {
    expect(textOnlyChanges(edit(start().tr))).toEqual(expected);
  });
});

describe('decorations carried through typing', () => {
  const emptyMarks = (root: HTMLElement) =>
    [...root.querySelectorAll('.el')].map((block) => block.hasAttribute('data-empty'));
  const emptyBlocks = (root: HTMLElement) =>
    [...root.querySelectorAll('.el')].map((block) => block.textContent === '');

  it('keeps the placeholders on exactly the empty elements', () => {
    const editor = makeEditor([el('action', ''), el('character', 'ANNA'), el('dialogue', '')]);
    const root = editor.view.dom;
    expect(emptyMarks(root)).toEqual([true, false, true]);
    const steps: [string, () => void, boolean[] | null][] = [
      ['type into the first', () => (cursorAt(editor, 0), type(editor, 'a')), [false, false, true]],
      ['empty the first again', () => clear(0), [true, false, true]],
      ['empty the cue', () => clear(1), [true, true, true]],
      ['fill the last', () => (cursorAt(editor, 2), type(editor, 'Hi')), [true, true, false]],
      ['split the last', () => (cursorAt(editor, 2, 1), press(editor, 'Enter')), null],
      [
        'a new element after the cue',
        () => (cursorAt(editor, 1, -1), press(editor, 'Enter')),
        null,
      ],
      ['joined back', () => press(editor, 'Backspace'), null],
      ['an undo', () => editor.undo(), null],
      ['a redo', () => editor.redo(), null],
    ];
    function clear(index: number) {
      const { state } = editor.view;
      let pos = 0;
      for (let k = 0; k < index; k++) pos += state.doc.child(k).nodeSize;
      const size = state.doc.child(index).content.size;
      editor.view.dispatch(
        state.tr
          .setSelection(TextSelection.create(state.doc, pos + 1))
          .delete(pos + 1, pos + 1 + size),
      );
    }
    for (const [name, step, expected] of steps) {
      step();
      expect(emptyMarks(root), name).toEqual(expected ?? emptyBlocks(root));
    }
    editor.destroy();
  });

  it('keeps scene numbers and dual columns in place while typing', () => {
    const editor = makeEditor([
      el('scene_heading', 'INT. A'),
      el('character', 'ANNA'),
      el('dialogue', 'Yes.'),
      el('character', 'BEN', { dual: true }),
      el('dialogue', 'No.'),
      el('scene_heading', 'EXT. B'),
    ]);
    const root = editor.view.dom;
    const numbers = () => [...root.querySelectorAll('.scene-number')].map((n) => n.textContent);
    const columns = () =>
      [...root.querySelectorAll('.el')].map((b) =>
        dualSideOf(b) === 'dual-left' ? 'L' : dualSideOf(b) === 'dual-right' ? 'R' : '-',
      );
    expect(numbers()).toEqual(['1', '2']);
    expect(columns()).toEqual(['-', 'L', 'L', 'R', 'R', '-']);
    cursorAt(editor, 2, -1);
    type(editor, ' Maybe.');
    cursorAt(editor, 0, 0);
    type(editor, 'X');
    expect(numbers()).toEqual(['1', '2']);
    expect(columns()).toEqual(['-', 'L', 'L', 'R', 'R', '-']);
    expect(root.querySelectorAll('.el')[2]!.textContent).toBe('Yes. Maybe.');
    editor.destroy();
  });
});
