// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import type { ElementEditor } from './editor';
import { cursorAt, el, makeEditor, startEngine, type } from './testing';

beforeAll(startEngine);

const block = (editor: ElementEditor, index: number) =>
  editor.view.dom.children[index] as HTMLElement;
const texts = (editor: ElementEditor, selector: string) =>
  [...editor.view.dom.querySelectorAll(selector)].map((node) => node.textContent);

describe('presentation marks on screen', () => {
  it('shows emphasis in its style with the marks faint, and keeps the marks in the text', () => {
    const initial = [
      el('action', 'She is *very* **tired**, \\*really\\*.'),
      el('action', '# ACT ONE'),
      el('action', '> THE END <'),
      el('action', '===='),
      el('action', 'Kept. [[a note]]'),
    ];
    const editor = makeEditor(initial);
    expect(texts(editor, '.fm-italic')).toEqual(['very']);
    expect(texts(editor, '.fm-bold')).toEqual(['tired']);
    expect(texts(editor, '.fm-sign')).toEqual([
      '*',
      '*',
      '**',
      '**',
      '\\',
      '\\',
      '#',
      '>',
      '<',
      '====',
    ]);
    expect(texts(editor, '.fm-hidden')).toEqual(['[[a note]]']);
    expect(block(editor, 1).classList.contains('fm-section')).toBe(true);
    expect(block(editor, 2).classList.contains('fm-centred')).toBe(true);
    expect(block(editor, 3).classList.contains('fm-page-break')).toBe(true);
    expect(block(editor, 0).classList.contains('fm-centred')).toBe(false);
    expect(editor.elements().map((e) => e.text)).toEqual(initial.map((e) => e.text));
  });

  it('follows typing, and a boneyard opened in one element reaches into the next', () => {
    const editor = makeEditor([
      el('action', 'One.'),
      el('action', 'Two.'),
      el('action', 'Three */ four'),
    ]);
    expect(texts(editor, '.fm-hidden')).toEqual([]);
    cursorAt(editor, 0, -1);
    type(editor, ' _now_');
    expect(texts(editor, '.fm-underline')).toEqual(['now']);
    type(editor, ' /*');
    expect(texts(editor, '.fm-hidden')).toEqual(['/*', 'Two.', 'Three */']);
    expect(block(editor, 1).classList.contains('fm-unprinted')).toBe(true);
    expect(editor.elements()[0]!.text).toBe('One. _now_ /*');
  });
});
