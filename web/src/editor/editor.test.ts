// @vitest-environment jsdom
import { undoDepth } from 'prosemirror-history';
import { TextSelection } from 'prosemirror-state';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { Element, ElementType } from '../engine/types';
import { kFirstSlice, kHistoryDepth, type ElementEditor } from './editor';
import { dualSideOf } from './dualPlugin';
import { docFromElements, editorSchema, elementsFromDoc } from './schema';
import { clipboard, cursorAt, el, makeEditor, press, shape, startEngine, type } from './testing';

beforeAll(startEngine);

const types = (editor: ElementEditor) => editor.elements().map((e) => e.type);
const ids = (editor: ElementEditor) => editor.elements().map((e) => e.id);

describe('schema', () => {
  it('converts element lists to documents and back', () => {
    const elements: Element[] = [
      el('scene_heading', 'INT. HOUSE', { id: 'aaaaaaaaaa' }),
      el('character', 'RAVI', { lang: 'ta', dual: true, id: 'bbbbbbbbbb' }),
      el('dialogue', 'வணக்கம்', { lang: 'ta', id: 'cccccccccc' }),
      el('action', '', { dual: false }),
    ];
    const back = elementsFromDoc(docFromElements(editorSchema(), elements));
    expect(back).toEqual([...elements.slice(0, 3), { type: 'action', text: '', lang: null }]);
    expect(elementsFromDoc(docFromElements(editorSchema(), []))).toEqual([
      { type: 'scene_heading', text: '', lang: null },
    ]);
  });

  it('keeps its element list in step with the document through every kind of change', () => {
    const editor = makeEditor([
      el('scene_heading', 'INT. HOUSE'),
      el('action', 'Rain.'),
      el('character', 'RAVI'),
      el('dialogue', 'Hello.'),
    ]);
    const steps: [string, () => void][] = [
      ['typing', () => (cursorAt(editor, 1, 5), type(editor, ' More rain.'))],
      ['a new element', () => press(editor, 'Enter')],
      ['typing in it', () => type(editor, 'Thunder.')],
      ['a type change', () => editor.setType('transition')],
      ['a join', () => (cursorAt(editor, 2, 0), press(editor, 'Backspace'))],
      ['an undo', () => editor.undo()],
    ];
    for (const [name, step] of steps) {
      const before = editor.elements();
      step();
      const after = editor.elements();
      expect(after, name).toEqual(elementsFromDoc(editor.view.state.doc));
      // Elements the change left alone are the very same objects.
      expect(after[0], name).toBe(before[0]);
    }
  });

  it('renders each block in the block form that paste reads back', () => {
    const editor = makeEditor([
      el('scene_heading', 'int. house'),
      el('character', 'Ravi', { lang: 'ta', dual: true }),
      el('dialogue', 'hello'),
    ]);
    const blocks = [...editor.view.dom.querySelectorAll('div[data-element]')];
    const own = (b: globalThis.Element) =>
      [...b.classList].filter((c) => c.startsWith('el')).join(' ');
    expect(blocks.map((b) => [b.getAttribute('data-element'), own(b)])).toEqual([
      ['scene_heading', 'el el-scene_heading el-upper'],
      ['character', 'el el-character el-upper'],
      ['dialogue', 'el el-dialogue'],
    ]);
    expect(blocks[1]!.getAttribute('lang')).toBe('ta');
    expect(blocks[1]!.hasAttribute('data-dual')).toBe(true);
    expect(blocks[2]!.hasAttribute('lang')).toBe(false);
    // Capitals are a display transform only.
    expect(blocks[0]!.textContent).toMatch(/int\. house$/);
    editor.destroy();
  });
});

describe('ids', () => {
  it('makes missing and repeated ids unique when the editor opens', () => {
    const editor = makeEditor([
      el('action', 'a'),
      el('action', 'b', { id: 'same000000' }),
      el('action', 'c', { id: 'same000000' }),
      el('action', 'd', { id: '' }),
    ]);
    const got = ids(editor);
    expect(got[1]).toBe('same000000');
    expect(new Set(got).size).toBe(4);
    for (const id of got) expect(id).toMatch(/^[0-9a-z]{10}$/);
    editor.destroy();
  });

  it('gives a split its new id in the same undo step', () => {
    const editor = makeEditor([el('character', 'RAVI', { id: 'ravi000000' })]);
    cursorAt(editor, 0, -1);
    press(editor, 'Enter');
    expect(ids(editor)[0]).toBe('ravi000000');
    expect(ids(editor)[1]).toMatch(/^[0-9a-z]{10}$/);
    expect(undoDepth(editor.view.state)).toBe(1);
    editor.undo();
    expect(editor.elements()).toEqual([el('character', 'RAVI', { id: 'ravi000000' })]);
  });

  it('renames the blocks a change gave an id another block keeps, through undo and redo', () => {
    const given = ['keep000000', 'bbbb000000', 'cccc000000', 'dddd000000'];
    const editor = makeEditor([
      el('action', 'a', { id: given[0] }),
      el('dialogue', 'b', { id: given[1] }),
      el('dialogue', 'c', { id: given[2] }),
      el('action', 'd', { id: given[3] }),
    ]);
    // The type change copies the first block's attributes, its id with them, to the other
    // blocks of the selection and leaves the first, already an action, as it was.
    const { doc } = editor.view.state;
    const third = doc.child(0).nodeSize + doc.child(1).nodeSize;
    editor.view.dispatch(
      editor.view.state.tr.setSelection(TextSelection.create(doc, 1, third + 2)),
    );
    editor.setType('action');
    const changed = ids(editor);
    expect(types(editor)).toEqual(['action', 'action', 'action', 'action']);
    expect([changed[0], changed[3]]).toEqual([given[0], given[3]]);
    expect(new Set(changed).size).toBe(4);
    editor.undo();
    expect(ids(editor)).toEqual(given);
    editor.redo();
    expect(ids(editor)).toEqual(changed);
    // A block the writer adds afterwards still gets an id no other block has.
    cursorAt(editor, 1, -1);
    press(editor, 'Enter');
    expect(new Set(ids(editor)).size).toBe(5);
    editor.destroy();
  });
});

describe('Enter', () => {
  it.each<[ElementType, ElementType]>([
    ['scene_heading', 'action'],
    ['action', 'action'],
    ['character', 'dialogue'],
    ['parenthetical', 'dialogue'],
    ['dialogue', 'character'],
    ['transition', 'scene_heading'],
    ['lyric', 'lyric'],
  ])('after %s starts %s with the same language', (from, next) => {
    const editor = makeEditor([el(from, 'x', { lang: 'ml', dual: from === 'character' })]);
    cursorAt(editor, 0, -1);
    press(editor, 'Enter');
    expect(shape(editor.elements())[1]).toEqual({ type: next, text: '', lang: 'ml' });
    editor.destroy();
  });

  it('at the start of an element leaves an empty one and moves the text on', () => {
    const editor = makeEditor([el('character', 'RAVI')]);
    cursorAt(editor, 0, 0);
    press(editor, 'Enter');
    expect(shape(editor.elements())).toEqual([el('character', ''), el('dialogue', 'RAVI')]);
    press(editor, 'Enter'); // cursor is in the dialogue now, at its start
    expect(types(editor)).toEqual(['character', 'dialogue', 'character']);
    editor.destroy();
  });

  it('replaces a selection across elements before splitting', () => {
    const editor = makeEditor([el('action', 'one two'), el('dialogue', 'three four')]);
    cursorAt(editor, 0, 3, [1, 5]);
    press(editor, 'Enter');
    expect(shape(editor.elements())).toEqual([el('action', 'one'), el('action', ' four')]);
    editor.destroy();
  });
});

describe('type changes', () => {
  it.each<[ElementType, 'Tab' | 'Shift-Tab', ElementType]>([
    ['lyric', 'Tab', 'action'],
    ['lyric', 'Shift-Tab', 'action'],
    ['scene_heading', 'Shift-Tab', 'transition'],
    ['transition', 'Tab', 'scene_heading'],
    ['character', 'Tab', 'parenthetical'],
    ['dialogue', 'Shift-Tab', 'parenthetical'],
  ])('%s with %s becomes %s', (from, key, to) => {
    const editor = makeEditor([el(from, 'text', { lang: 'ta' })]);
    const event = press(editor, key);
    expect(event.defaultPrevented).toBe(true);
    expect(shape(editor.elements())).toEqual([el(to, 'text', { lang: 'ta' })]);
    editor.destroy();
  });

  it('Tab over three elements gives all the next type and the first language, ids kept apart', () => {
    const editor = makeEditor([
      el('character', 'A', { lang: 'ml' }),
      el('dialogue', 'B', { lang: 'ta' }),
      el('transition', 'C'),
    ]);
    cursorAt(editor, 0, 0, [2, 1]);
    press(editor, 'Tab');
    expect(shape(editor.elements())).toEqual(
      ['A', 'B', 'C'].map((text) => el('parenthetical', text, { lang: 'ml' })),
    );
    expect(new Set(ids(editor)).size).toBe(3);
    editor.destroy();
  });

  it('Mod-digit and Mod-Alt-digit both set the type; an unchanged type leaves the key alone', () => {
    const editor = makeEditor([el('action', 'x')]);
    press(editor, 'Mod-3');
    expect(types(editor)).toEqual(['character']);
    press(editor, 'Mod-Alt-7');
    expect(types(editor)).toEqual(['lyric']);
    expect(press(editor, 'Mod-7').defaultPrevented).toBe(false);
    editor.destroy();
  });
});

describe('dual dialogue', () => {
  const speeches = () => [
    el('character', 'A'),
    el('dialogue', 'a'),
    el('character', 'B'),
    el('parenthetical', 'softly'),
    el('dialogue', 'b'),
    el('action', 'later'),
  ];

  it('flips the cue of the speech under the cursor, and nothing outside a speech', () => {
    const editor = makeEditor(speeches());
    cursorAt(editor, 3, 2);
    expect(editor.dualState()).toBe(false);
    press(editor, 'Mod-Shift-D');
    expect(editor.elements()[2]!.dual).toBe(true);
    expect(editor.dualState()).toBe(true);
    expect(undoDepth(editor.view.state)).toBe(1);
    cursorAt(editor, 5, 0);
    expect(editor.dualState()).toBeNull();
    expect(press(editor, 'Mod-Shift-D').defaultPrevented).toBe(false);
    editor.destroy();
  });

  it('draws pairs in columns and a lone marked cue with the caret sign', () => {
    const editor = makeEditor([
      el('character', 'A'),
      el('dialogue', 'a'),
      el('character', 'B', { dual: true }),
      el('dialogue', 'b'),
      el('character', 'C', { dual: true }),
      el('dialogue', 'c'),
    ]);
    const classes = [...editor.view.dom.querySelectorAll('.el')].map((b) => dualSideOf(b) ?? '');
    expect(classes).toEqual([
      'dual-left',
      'dual-left',
      'dual-right',
      'dual-right',
      'dual-lone',
      '',
    ]);
    editor.destroy();
  });
});

describe('Backspace and Delete at element edges', () => {
  it.each<[string, Element[], number, number, string, Element[]]>([
    [
      'Backspace after an empty cue removes the cue',
      [el('character', ''), el('dialogue', 'hi')],
      1,
      0,
      'Backspace',
      [el('dialogue', 'hi')],
    ],
    [
      'Backspace in an empty element after an action removes it',
      [el('action', 'a'), el('character', '')],
      1,
      0,
      'Backspace',
      [el('action', 'a')],
    ],
    [
      'Backspace joins into the previous element, which keeps its type and language',
      [el('action', 'ab', { lang: 'ml' }), el('dialogue', 'cd')],
      1,
      0,
      'Backspace',
      [el('action', 'abcd', { lang: 'ml' })],
    ],
    [
      'Delete in an empty element removes it; the next keeps its type',
      [el('character', ''), el('dialogue', 'hi')],
      0,
      0,
      'Delete',
      [el('dialogue', 'hi')],
    ],
    [
      'Delete at the end pulls the next text in',
      [el('dialogue', 'ab'), el('action', 'cd')],
      0,
      -1,
      'Delete',
      [el('dialogue', 'abcd')],
    ],
  ])('%s', (_name, initial, index, offset, key, expected) => {
    const editor = makeEditor(initial);
    cursorAt(editor, index, offset);
    press(editor, key);
    expect(shape(editor.elements())).toEqual(expected);
    editor.destroy();
  });
});

describe('paste', () => {
  it.each<[string, Element[], string, Element[]]>([
    [
      'two lines of prose become two elements of the current type',
      [el('dialogue', '')],
      'First line of prose.\nSecond line of prose.',
      [el('dialogue', 'First line of prose.'), el('dialogue', 'Second line of prose.')],
    ],
    [
      'Fountain keeps its own types',
      [el('action', '')],
      'INT. HOUSE - DAY\n\nRAVI\nWhere were you?',
      [
        el('scene_heading', 'INT. HOUSE - DAY'),
        el('character', 'RAVI'),
        el('dialogue', 'Where were you?'),
      ],
    ],
    [
      "a script's paragraph of several lines stays one element",
      [el('action', '')],
      'INT. HOUSE - DAY\n\nRain falls.\nThe roof leaks.',
      [el('scene_heading', 'INT. HOUSE - DAY'), el('action', 'Rain falls.\nThe roof leaks.')],
    ],
    [
      'one line goes into the current element',
      [el('action', 'ab')],
      'XY\n',
      [el('action', 'aXYb')],
    ],
    [
      'pasted elements take the current language',
      [el('dialogue', '', { lang: 'ml' })],
      'one\ntwo',
      [el('dialogue', 'one', { lang: 'ml' }), el('dialogue', 'two', { lang: 'ml' })],
    ],
    [
      'at the start of a non-empty element they go before it',
      [el('action', 'keep')],
      'INT. A\n\nEXT. B',
      [el('scene_heading', 'INT. A'), el('scene_heading', 'EXT. B'), el('action', 'keep')],
    ],
  ])('%s', (_name, initial, text, expected) => {
    const editor = makeEditor(initial);
    cursorAt(editor, 0, initial[0]!.text === 'ab' ? 1 : 0);
    editor.view.pasteText(text, clipboard({ 'text/plain': text }));
    expect(shape(editor.elements())).toEqual(expected);
    expect(new Set(ids(editor)).size).toBe(expected.length);
    editor.destroy();
  });

  it('splits the element at the caret around the pasted ones, the first half keeping its id', () => {
    const editor = makeEditor([el('action', 'Rain falls.', { id: 'rain000000' })]);
    cursorAt(editor, 0, 4);
    const text = 'INT. A\n\nEXT. B';
    editor.view.pasteText(text, clipboard({ 'text/plain': text }));
    expect(shape(editor.elements())).toEqual([
      el('action', 'Rain'),
      el('scene_heading', 'INT. A'),
      el('scene_heading', 'EXT. B'),
      el('action', ' falls.'),
    ]);
    expect(ids(editor)[0]).toBe('rain000000');
    expect(new Set(ids(editor)).size).toBe(4);
    expect(undoDepth(editor.view.state)).toBe(1);
    editor.undo();
    expect(editor.elements()).toEqual([el('action', 'Rain falls.', { id: 'rain000000' })]);
    editor.destroy();
  });

  it('reads blocks copied from another editor back with their types, languages and dual marks', () => {
    const source = makeEditor([
      el('character', 'A'),
      el('dialogue', 'a', { lang: 'ta' }),
      el('character', 'B', { dual: true }),
    ]);
    cursorAt(source, 0, 0, [2, -1]);
    const { dom, text } = source.view.serializeForClipboard(source.view.state.selection.content());
    const target = makeEditor([el('action', 'one'), el('action', '', { lang: 'ml' })]);
    cursorAt(target, 1, 0);
    target.view.pasteHTML(
      dom.innerHTML,
      clipboard({ 'text/html': dom.innerHTML, 'text/plain': text }),
    );
    expect(shape(target.elements())).toEqual([
      el('action', 'one'),
      el('character', 'A', { lang: 'ml' }),
      el('dialogue', 'a', { lang: 'ta' }),
      el('character', 'B', { lang: 'ml', dual: true }),
    ]);
    expect(new Set(ids(target)).size).toBe(4);
    source.destroy();
    target.destroy();
  });
});

describe('history', () => {
  it('groups quick typing into one step and keeps at most 100 steps', () => {
    vi.useFakeTimers();
    try {
      const editor = makeEditor([el('action', '')]);
      for (const letter of 'abc') {
        type(editor, letter);
        vi.advanceTimersByTime(100);
      }
      expect(undoDepth(editor.view.state)).toBe(1);
      for (let i = 0; i < kHistoryDepth + 20; i++) {
        vi.advanceTimersByTime(600);
        type(editor, 'x');
      }
      const depth = undoDepth(editor.view.state);
      expect(depth).toBeLessThanOrEqual(kHistoryDepth);
      let undone = 0;
      while (editor.undo()) undone++;
      expect(undone).toBe(depth);
      // The oldest steps were dropped: the first letters and some x stay.
      expect(editor.elements()[0]!.text).toBe('abc' + 'x'.repeat(kHistoryDepth + 20 - depth));
      editor.destroy();
    } finally {
      vi.useRealTimers();
    }
  });

  it('undoes and redoes element changes step by step', () => {
    vi.useFakeTimers();
    const editor = makeEditor([el('character', 'RAVI')]);
    cursorAt(editor, 0, -1);
    press(editor, 'Enter');
    vi.advanceTimersByTime(600);
    type(editor, 'Hello');
    vi.useRealTimers();
    press(editor, 'Mod-z');
    expect(shape(editor.elements())).toEqual([el('character', 'RAVI'), el('dialogue', '')]);
    press(editor, 'Mod-z');
    expect(shape(editor.elements())).toEqual([el('character', 'RAVI')]);
    press(editor, 'Mod-y');
    press(editor, 'Shift-Mod-z');
    expect(shape(editor.elements())).toEqual([el('character', 'RAVI'), el('dialogue', 'Hello')]);
    editor.destroy();
  });
});

describe('change report', () => {
  it('reports on creation and after changes, rebuilding the list only when the text changed', () => {
    const reports: [Element[], ElementType | null, string, number][] = [];
    const editor = makeEditor([el('scene_heading', 'INT. A'), el('action', 'b')], {
      onChange: (...args) => reports.push(args),
    });
    expect(reports).toHaveLength(1);
    expect(reports[0]!.slice(1)).toEqual(['scene_heading', 'INT. A', 0]);
    cursorAt(editor, 1, 1);
    expect(reports.at(-1)!.slice(1)).toEqual(['action', 'b', 1]);
    expect(reports.at(-1)![0]).toBe(reports[0]![0]);
    type(editor, 'c');
    expect(reports.at(-1)![0]).not.toBe(reports[0]![0]);
    expect(reports.at(-1)![0][1]!.text).toBe('bc');
    // An untouched element is the very same record as before.
    expect(reports.at(-1)![0][0]).toBe(reports[0]![0][0]);
    editor.destroy();
  });

  it('offers Escape and Enter to the suggestion hook first', () => {
    const asked: string[] = [];
    const editor = makeEditor([el('character', 'RA')], {
      suggestionKey: (key) => {
        asked.push(key);
        return true;
      },
    });
    press(editor, 'Enter');
    press(editor, 'Escape');
    expect(asked).toEqual(['Enter', 'Escape']);
    expect(editor.elements()).toHaveLength(1);
    editor.destroy();
  });
});

describe('opening a long script', () => {
  it('draws the first pages at once and the rest in slices, typing and undo working meanwhile', () => {
    vi.useFakeTimers();
    try {
      const initial = Array.from({ length: 4 * kFirstSlice }, (_, i) =>
        el(i % 10 === 0 ? 'scene_heading' : 'action', `element ${i}`),
      );
      const progress: number[] = [];
      const editor = makeEditor(initial, {
        onOpening: (shown, total) => progress.push(Math.round((100 * shown) / total)),
      });
      expect(editor.view.state.doc.childCount).toBe(kFirstSlice);
      // Everything the screen saves is the whole script from the start.
      expect(shape(editor.elements())).toEqual(shape(initial));
      cursorAt(editor, 1, -1);
      type(editor, ' typed');
      vi.runAllTimers();
      expect(editor.view.state.doc.childCount).toBe(initial.length);
      expect(progress[0]).toBe(25);
      expect(progress.at(-1)).toBe(100);
      const texts = editor.elements().map((e) => e.text);
      expect(texts[1]).toBe('element 1 typed');
      expect(texts.at(-1)).toBe(`element ${initial.length - 1}`);
      expect(new Set(editor.elements().map((e) => e.id)).size).toBe(initial.length);
      // Undo takes back the typing, not the slices.
      editor.undo();
      expect(shape(editor.elements())).toEqual(shape(initial));
      editor.destroy();
    } finally {
      vi.useRealTimers();
    }
  });

  it('draws the rest on a page that is not being painted', () => {
    vi.useFakeTimers();
    // A hidden tab runs no animation frames.
    vi.stubGlobal('requestAnimationFrame', () => 1);
    try {
      const initial = Array.from({ length: 4 * kFirstSlice }, (_, i) => el('action', `line ${i}`));
      const editor = makeEditor(initial);
      vi.runAllTimers();
      expect(editor.view.state.doc.childCount).toBe(initial.length);
      editor.destroy();
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });

  it('goes to the true end, and selects everything, of a script still being drawn', () => {
    vi.useFakeTimers();
    try {
      const initial = Array.from({ length: 4 * kFirstSlice }, (_, i) => el('action', `line ${i}`));
      for (const [keys, texts] of [
        [['Mod-End'], (t: string[]) => t.at(-1)],
        [['Shift-Mod-End'], (t: string[]) => t[0]],
        [['Mod-a'], (t: string[]) => t.length],
      ] as const) {
        const editor = makeEditor(initial);
        cursorAt(editor, 0, -1);
        for (const key of keys) press(editor, key);
        expect(editor.view.state.doc.childCount, keys[0]).toBe(initial.length);
        if (keys[0] !== 'Mod-a') {
          type(editor, '!');
          const after = editor.elements().map((e) => e.text);
          expect(texts(after), keys[0]).toBe(
            keys[0] === 'Mod-End' ? `line ${initial.length - 1}!` : 'line 0!',
          );
        }
        editor.destroy();
      }
    } finally {
      vi.useRealTimers();
    }
  });
});
