/** An empty element shows its type key as a faint placeholder (drawn by the style sheet). */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { changedBlocks } from './changedBlocks';
import { textOnlyChanges } from './textOnly';

export const placeholderKey = new PluginKey<DecorationSet>('placeholder');

export const placeholderDecorations = (state: EditorState) => placeholderKey.getState(state);

function placeholder(node: PmNode, offset: number): Decoration {
  return Decoration.node(offset, offset + node.nodeSize, {
    'data-empty': node.type.name.toUpperCase(),
  });
}

function emptyBlocks(doc: PmNode): DecorationSet {
  const decorations: Decoration[] = [];
  doc.forEach((node, offset) => {
    if (node.content.size === 0) decorations.push(placeholder(node, offset));
  });
  return DecorationSet.create(doc, decorations);
}

/**
 * The placeholders after a change that added, removed, split or joined elements: only the
 * run of blocks it replaced is looked at, the rest carry theirs along.
 */
function redrawRun(tr: Transaction, old: DecorationSet): DecorationSet {
  const { doc } = tr;
  const { from, to } = changedBlocks(tr.before, doc);
  let start = 0;
  for (let i = 0; i < from; i++) start += doc.child(i).nodeSize;
  let end = start;
  const added: Decoration[] = [];
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    if (node.content.size === 0) added.push(placeholder(node, end));
    end += node.nodeSize;
  }
  let set = old.map(tr.mapping, doc);
  set = set.remove(set.find(start, end).filter((d) => d.from >= start && d.to <= end));
  return added.length > 0 ? set.add(doc, added) : set;
}

/** Typing inside elements can only empty or fill those elements, so only they are looked at. */
function update(tr: Transaction, old: DecorationSet): DecorationSet {
  const touched = textOnlyChanges(tr);
  if (!touched) return redrawRun(tr, old);
  let set = old.map(tr.mapping, tr.doc);
  for (const pos of touched) {
    const $pos = tr.doc.resolve(pos);
    if ($pos.depth < 1) return emptyBlocks(tr.doc);
    const node = $pos.node(1);
    const start = $pos.before(1);
    const end = start + node.nodeSize;
    const stale = set.find(start, end).filter((d) => d.from === start && d.to === end);
    set = set.remove(stale);
    if (node.content.size === 0) set = set.add(tr.doc, [placeholder(node, start)]);
  }
  return set;
}

export function placeholderPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: placeholderKey,
    state: {
      init: (_config, state) => emptyBlocks(state.doc),
      apply: (tr, old) => (tr.docChanged ? update(tr, old) : old),
    },
  });
}
