/**
 * Element ids stay present and unique while the writer types: after every change, a block
 * whose id is missing or repeats another block's gets a fresh one. The fix is appended to the
 * same transaction, so undo takes it back together with the change that caused it.
 *
 * Only the blocks a change replaced are looked at. The ids of the whole document are counted
 * once and the count is carried from one document to the next by the blocks that left and
 * came, so an Enter or a paste in a long script costs what it touched, not a pass over every
 * block. A block kept by the change keeps its id; of the blocks it brought, the first with an
 * id keeps it and any repeat of it, or of a kept block's, is renamed.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { newElementId } from '../engine';
import { changedBlocks } from './changedBlocks';
import { onlyTextChanged } from './textOnly';

export const idsKey = new PluginKey('ids');

/** How many blocks of `doc` carry each id. */
interface IdCount {
  doc: PmNode;
  counts: Map<string, number>;
}

const idOf = (node: PmNode): string | null => {
  const id: unknown = node.attrs.id;
  return typeof id === 'string' && id !== '' ? id : null;
};

function add(counts: Map<string, number>, id: string | null, by: number): void {
  if (id === null) return;
  const count = (counts.get(id) ?? 0) + by;
  if (count > 0) counts.set(id, count);
  else counts.delete(id);
}

function freshId(counts: Map<string, number>): string {
  let fresh = newElementId();
  while (counts.has(fresh)) fresh = newElementId();
  return fresh;
}

/**
 * Gives the blocks [from, to) of `state`'s document the ids they need, with `counts` holding
 * every other block's ids; `counts` then holds the ids of the document the returned
 * transaction makes (or of `state`'s when nothing needed a fix).
 */
function fixRun(
  state: EditorState,
  counts: Map<string, number>,
  from: number,
  to: number,
): Transaction | null {
  const { doc } = state;
  let tr: Transaction | null = null;
  let pos = 0;
  for (let i = 0; i < from; i++) pos += doc.child(i).nodeSize;
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    let id = idOf(node);
    if (id === null || counts.has(id)) {
      id = freshId(counts);
      tr ??= state.tr;
      tr.setNodeAttribute(pos, 'id', id);
    }
    add(counts, id, 1);
    pos += node.nodeSize;
  }
  return tr;
}

/** The follow-up transaction that repairs ids across the whole document, or null. */
export function fixIds(state: EditorState): Transaction | null {
  return fixRun(state, new Map(), 0, state.doc.childCount);
}

export function idsPlugin(): Plugin {
  // The count as of the last document this plug-in checked. States are applied one after
  // another, so the next check almost always starts from that document; one that does not
  // (a state set afresh) counts the whole document again.
  let known: IdCount | null = null;
  return new Plugin({
    key: idsKey,
    appendTransaction(transactions, old, state) {
      if (known?.doc === state.doc) return null;
      if (known?.doc === old.doc && onlyTextChanged(transactions)) {
        known.doc = state.doc;
        return null;
      }
      let tr: Transaction | null;
      let counts: Map<string, number>;
      if (known?.doc === old.doc) {
        counts = known.counts;
        const { from, oldTo, to } = changedBlocks(old.doc, state.doc);
        for (let i = from; i < oldTo; i++) add(counts, idOf(old.doc.child(i)), -1);
        tr = fixRun(state, counts, from, to);
      } else {
        counts = new Map();
        tr = fixRun(state, counts, 0, state.doc.childCount);
      }
      known = { doc: tr?.doc ?? state.doc, counts };
      return tr;
    },
  });
}
