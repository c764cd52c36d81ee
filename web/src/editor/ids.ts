/**
 * Element ids stay present and unique while the writer types: after every change, a block
 * whose id is missing or repeats an earlier block's gets a fresh one. The fix is appended to
 * the same transaction, so undo takes it back together with the change that caused it.
 */
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { newElementId } from '../engine';
import { onlyTextChanged } from './textOnly';

export const idsKey = new PluginKey('ids');

/** The follow-up transaction that repairs ids, or null when every id is already good. */
export function fixIds(state: EditorState): Transaction | null {
  const inUse = new Set<string>();
  state.doc.forEach((node) => {
    if (typeof node.attrs.id === 'string' && node.attrs.id !== '') inUse.add(node.attrs.id);
  });
  const seen = new Set<string>();
  let tr: Transaction | null = null;
  state.doc.forEach((node, offset) => {
    const id: unknown = node.attrs.id;
    if (typeof id === 'string' && id !== '' && !seen.has(id)) {
      seen.add(id);
      return;
    }
    let fresh = newElementId();
    while (inUse.has(fresh)) fresh = newElementId();
    inUse.add(fresh);
    seen.add(fresh);
    tr ??= state.tr;
    tr.setNodeAttribute(offset, 'id', fresh);
  });
  return tr;
}

export function idsPlugin(): Plugin {
  return new Plugin({
    key: idsKey,
    appendTransaction(transactions, _old, state) {
      if (onlyTextChanged(transactions)) return null;
      return fixIds(state);
    },
  });
}
