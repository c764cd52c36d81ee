// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import type { ElementEditor } from './editor';
import { clipboard, cursorAt, el, makeEditor, press, startEngine, type } from './testing';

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

describe('presentation marks across structural edits', () => {
  it('draws what a fresh editor on the same elements draws, after splits, joins and pastes', () => {
    const initial = [
      el('action', 'She is *very* tired.'),
      el('action', '# ACT ONE'),
      el('dialogue', 'No **marks** here? _Some_.'),
      el('action', '> THE END <'),
    ];
    const editor = makeEditor(initial);
    const drawn = (e: ElementEditor) =>
      [...e.view.dom.querySelectorAll('.el')].map((node) => node.outerHTML);
    cursorAt(editor, 0, 9);
    press(editor, 'Enter'); // splits inside the emphasis
    cursorAt(editor, 3, 0);
    press(editor, 'Backspace'); // joins the dialogue to the section line
    press(editor, 'Mod-1'); // and makes it a heading
    const pasted = 'INT. HALL\n\n*Quiet* now.\n\n===\n';
    editor.view.pasteText(pasted, clipboard({ 'text/plain': pasted }));
    const fresh = makeEditor(editor.elements());
    expect(drawn(editor)).toEqual(drawn(fresh));
    // The split broke the first emphasis; the pasted one is read.
    expect(texts(editor, '.fm-italic')).toEqual(['Quiet']);
    fresh.destroy();
    editor.destroy();
  });
});
