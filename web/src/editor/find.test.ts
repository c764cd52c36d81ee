// @vitest-environment jsdom
import { undo } from 'prosemirror-history';
import { beforeAll, describe, expect, it } from 'vitest';
import { hitsIn, kNoOptions, matchExpression, replaceInTexts, type FindOptions } from './find';
import { cursorAt, el, makeEditor, startEngine } from './testing';

beforeAll(startEngine);

const texts = (editor: ReturnType<typeof makeEditor>) => editor.elements().map((e) => e.text);
const selected = (editor: ReturnType<typeof makeEditor>) => {
  const { from, to } = editor.view.state.selection;
  return editor.view.state.doc.textBetween(from, to);
};

describe('matching', () => {
  const whole: FindOptions = { matchCase: false, wholeWord: true };
  it.each<[string, string, FindOptions, string[]]>([
    ['', 'anything', kNoOptions, []],
    [' ', 'a b c', kNoOptions, [' ', ' ']],
    ['(V.O.)', 'RAVI (V.O.) and RAVI (VxOx)', kNoOptions, ['(V.O.)']],
    ['ravi', 'Ravi RAVI ravi', kNoOptions, ['Ravi', 'RAVI', 'ravi']],
    ['ravi', 'Ravi RAVI ravi', { matchCase: true, wholeWord: false }, ['ravi']],
    ['RAVI', 'RAVIKUMAR, KRAVI, RAVI, 2RAVI RAVI', whole, ['RAVI', 'RAVI']],
    ['Ravi', 'Ravichandran met Ravi', whole, ['Ravi']],
    // A vowel sign is a combining mark: രവ inside രവി is not a whole word.
    ['രവ', 'രവി രവ', whole, ['രവ']],
    ['ரவி', 'ரவிக்கு ரவி.', whole, ['ரவி']],
    ['aa', 'aaaa', kNoOptions, ['aa', 'aa']],
  ])('%j in %j', (query, text, options, found) => {
    const editor = makeEditor([el('action', text), el('action', text)]);
    editor.setFind(query, options);
    const { hits } = editor.findState();
    const doc = editor.view.state.doc;
    expect(hits.map((h) => doc.textBetween(h.from, h.to))).toEqual([...found, ...found]);
    // Never across two elements.
    expect(hits.every((h) => doc.resolve(h.from).parent === doc.resolve(h.to).parent)).toBe(true);
    editor.destroy();
  });
});

describe('stepping and replacing', () => {
  it('starts at the match after the cursor, wraps, and keeps hits current as text changes', () => {
    const editor = makeEditor([el('action', 'a x a'), el('dialogue', 'a')]);
    cursorAt(editor, 1, -1);
    editor.setFind('a', kNoOptions);
    expect(editor.findState().current).toBe(0);
    editor.findStep(1);
    expect(editor.findState().current).toBe(0);
    expect(selected(editor)).toBe('a');
    editor.findStep(-1);
    expect(editor.findState().current).toBe(2);
    cursorAt(editor, 0, 0);
    editor.view.dispatch(editor.view.state.tr.insertText('a'));
    expect(editor.findState().hits).toHaveLength(4);
    expect(editor.findState().current).toBe(2);
    expect(editor.view.dom.querySelectorAll('.find-hit')).toHaveLength(4);
    expect(editor.view.dom.querySelectorAll('.find-current')).toHaveLength(1);
    editor.setFind('', kNoOptions);
    expect(editor.view.dom.querySelectorAll('.find-hit')).toHaveLength(0);
    editor.destroy();
  });

  it('keeps the highlights on the hits through edits, steps and undo', () => {
    const editor = makeEditor([
      el('action', 'the cat'),
      el('action', 'no match'),
      el('dialogue', 'the end, the'),
    ]);
    const drawn = () => {
      const { decorations, hits, current } = editor.findState();
      const all = decorations.find().map((d) => [d.from, d.to, d.spec.current === true]);
      all.sort((a, b) => Number(a[0]) - Number(b[0]));
      expect(all).toEqual(hits.map((h, i) => [h.from, h.to, i === current]));
    };
    cursorAt(editor, 2, 0);
    editor.setFind('the', kNoOptions);
    drawn();
    for (const [index, offset, text] of [
      [0, 0, 'the '], // a new hit before the current one: the index stays, the mark moves
      [1, 2, ' the'],
      [2, 0, 'x'], // breaks the current hit
    ] as const) {
      cursorAt(editor, index, offset);
      editor.view.dispatch(editor.view.state.tr.insertText(text));
      drawn();
    }
    editor.findStep(1);
    drawn();
    editor.findStep(-1);
    drawn();
    editor.run(undo);
    drawn();
    editor.replaceAll('a');
    drawn();
    editor.destroy();
  });

  it('selects before it replaces, and moves past what it put in', () => {
    const editor = makeEditor([el('action', 'cat and cat'), el('action', 'cat')]);
    cursorAt(editor, 0, 0);
    editor.setFind('cat', kNoOptions);
    editor.replaceCurrent('cats');
    expect(texts(editor)).toEqual(['cat and cat', 'cat']);
    expect(selected(editor)).toBe('cat');
    editor.replaceCurrent('a cat');
    // The match inside what was just put in is the next one.
    expect(texts(editor)).toEqual(['a cat and cat', 'cat']);
    expect(editor.findState().current).toBe(0);
    expect(editor.view.state.selection.from).toBe(editor.findState().hits[0]!.from);
    expect(selected(editor)).toBe('cat');
    editor.replaceCurrent('');
    expect(texts(editor)).toEqual(['a  and cat', 'cat']);
    expect(editor.findState().current).toBe(0);
    expect(editor.view.state.selection.from).toBe(editor.findState().hits[0]!.from);
    editor.destroy();
  });

  it('replaces all in one undo step', () => {
    const editor = makeEditor([el('action', 'Ravi, Ravi'), el('character', 'RAVI (V.O.)')]);
    editor.setFind('ravi', kNoOptions);
    expect(editor.replaceAll('Kumar')).toBe(3);
    expect(texts(editor)).toEqual(['Kumar, Kumar', 'Kumar (V.O.)']);
    expect(editor.findState()).toMatchObject({ hits: [], current: -1 });
    editor.run(undo);
    expect(texts(editor)).toEqual(['Ravi, Ravi', 'RAVI (V.O.)']);
    // Matches that come back after none have a current one again.
    expect(editor.findState()).toMatchObject({ current: 0 });
    expect(editor.findState().hits).toHaveLength(3);
    expect(editor.view.dom.querySelectorAll('.find-current')).toHaveLength(1);
    editor.destroy();
  });

  it('makes a match current when typing brings matches back after none', () => {
    const editor = makeEditor([el('action', 'tea'), el('action', 'tea')]);
    cursorAt(editor, 0, -1);
    editor.setFind('teas', kNoOptions);
    expect(editor.findState().current).toBe(-1);
    editor.view.dispatch(editor.view.state.tr.insertText('s'));
    expect(editor.findState()).toMatchObject({ current: 0 });
    expect(editor.findState().hits).toHaveLength(1);
    editor.destroy();
  });

  it('replaces in stored texts, counting', () => {
    expect(
      replaceInTexts(
        ['RAVI.', 'Ravichandran', ''],
        'ravi',
        { ...kNoOptions, wholeWord: true },
        '$&',
      ),
    ).toEqual({ texts: ['$&.', 'Ravichandran', ''], count: 1 });
    expect(replaceInTexts(['x'], '', kNoOptions, 'y')).toEqual({ texts: ['x'], count: 0 });
  });
});

describe('hits carried through changes', () => {
  it('stay what a fresh search finds, after typing, deleting across elements and pasting', () => {
    const editor = makeEditor([
      el('action', 'an ant and a banana'),
      el('character', 'ANNA'),
      el('dialogue', 'an answer, anna'),
      el('action', 'nan'),
    ]);
    const options: FindOptions = { matchCase: false, wholeWord: false };
    editor.setFind('an', options);
    let seed = 7;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 200; round++) {
      const { state } = editor.view;
      const size = state.doc.content.size;
      const a = 1 + next(size - 1);
      const b = Math.min(size - 1, a + next(6));
      const tr = state.tr;
      const kind = next(3);
      if (kind === 0) tr.insertText(['a', 'n', 'an', ' ', 'xan'][next(5)]!, a);
      else if (kind === 1 && b > a) tr.delete(a, b);
      else tr.insertText('nana', a, Math.max(a, Math.min(b, a + 2)));
      try {
        editor.view.dispatch(tr);
      } catch {
        continue; // a position the schema does not accept text at
      }
      const doc = editor.view.state.doc;
      const { hits, decorations, current } = editor.findState();
      expect(hits).toEqual(hitsIn(doc, matchExpression('an', options)));
      const drawn = decorations.find().map((d) => [d.from, d.to, d.spec.current === true]);
      drawn.sort((x, y) => Number(x[0]) - Number(y[0]));
      expect(drawn).toEqual(hits.map((h, i) => [h.from, h.to, i === current]));
    }
    editor.destroy();
  });
});
