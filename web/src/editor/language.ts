/**
 * Setting the language of elements by hand: every element the selection touches takes the
 * language (null unsets it), as one undo step. The text and every other attribute stay.
 */
import { closeHistory } from 'prosemirror-history';
import type { Command, EditorState } from 'prosemirror-state';
import { currentElement } from './keys';
import { isElementNode } from './schema';

export function setLanguage(lang: string | null): Command {
  return (state, dispatch) => {
    const tr = state.tr;
    const { from, to } = state.selection;
    state.doc.nodesBetween(from, to, (node, pos) => {
      if (!isElementNode(node)) return true;
      if (node.attrs.lang !== lang) tr.setNodeAttribute(pos, 'lang', lang);
      return false;
    });
    if (!tr.docChanged) return false;
    dispatch?.(closeHistory(tr).scrollIntoView());
    return true;
  };
}

/** The current element's language; undefined when the cursor is in no element. */
export function currentLanguage(state: EditorState): string | null | undefined {
  const current = currentElement(state);
  return current ? (current.node.attrs.lang as string | null) : undefined;
}
