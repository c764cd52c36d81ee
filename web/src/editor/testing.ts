/** Helpers for editor tests under jsdom: the engine, a live editor, key presses and pastes. */
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { initEngineForNode } from '../engine';
import type { Element, ElementType } from '../engine/types';
import { TextSelection } from 'prosemirror-state';
import { ElementEditor, type EditorCallbacks } from './editor';

const kCoreWasm = resolve(import.meta.dirname, '../../../build/wasm/core/fennel_core.wasm');

export async function startEngine(): Promise<void> {
  await initEngineForNode(readFileSync(kCoreWasm));
  // jsdom has no layout; the kit measures the caret when it scrolls.
  const rect = { top: 0, bottom: 0, left: 0, right: 0, width: 0, height: 0, x: 0, y: 0 };
  const empty = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getClientRects ??= empty;
  Range.prototype.getBoundingClientRect ??= () => rect as DOMRect;
  Element.prototype.getClientRects = empty;
}

export const el = (type: ElementType, text: string, extra: Partial<Element> = {}): Element => ({
  type,
  text,
  lang: null,
  ...extra,
});

export function makeEditor(initial: readonly Element[], callbacks: EditorCallbacks = {}) {
  const mount = document.createElement('div');
  document.body.append(mount);
  return new ElementEditor(mount, { initial, callbacks: () => callbacks });
}

const kKeyCodes: Record<string, number> = {
  Enter: 13,
  Tab: 9,
  Backspace: 8,
  Delete: 46,
  Escape: 27,
};

/** Presses a key as "Mod-Shift-d" style names write it (Mod is Ctrl here). */
export function press(editor: ElementEditor, name: string): KeyboardEvent {
  const parts = name.split('-');
  let key = parts.pop()!;
  if (key === '') key = '-';
  const mods = new Set(parts);
  const event = new KeyboardEvent('keydown', {
    key,
    keyCode: kKeyCodes[key] ?? key.toUpperCase().charCodeAt(0),
    ctrlKey: mods.has('Mod') || mods.has('Ctrl'),
    shiftKey: mods.has('Shift'),
    altKey: mods.has('Alt'),
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
  return event;
}

/** Types text at the cursor as ordinary input would. */
export function type(editor: ElementEditor, text: string): void {
  const { view } = editor;
  view.dispatch(view.state.tr.insertText(text));
}

/** Puts the cursor `offset` characters into element `index` (-1: at its end), or selects to `to`. */
export function cursorAt(editor: ElementEditor, index: number, offset = 0, to?: [number, number]) {
  const { state } = editor.view;
  const position = (i: number, at: number) => {
    let pos = 0;
    for (let k = 0; k < i; k++) pos += state.doc.child(k).nodeSize;
    return pos + 1 + (at < 0 ? state.doc.child(i).content.size : at);
  };
  const anchor = position(index, offset);
  const head = to ? position(to[0], to[1]) : anchor;
  editor.view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, anchor, head)));
}

export function clipboard(data: Record<string, string>): ClipboardEvent {
  return {
    clipboardData: { getData: (kind: string) => data[kind] ?? '' },
    preventDefault() {},
  } as unknown as ClipboardEvent;
}

/** The element list without ids, for comparing shapes. */
export const shape = (elements: readonly Element[]) =>
  elements.map(({ type, text, lang, dual }) =>
    dual ? { type, text, lang, dual } : { type, text, lang },
  );
