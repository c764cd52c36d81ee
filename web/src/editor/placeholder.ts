/** An empty element shows its type key as a faint placeholder (drawn by the style sheet). */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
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

/** Typing inside elements can only empty or fill those elements, so only they are looked at. */
function update(tr: Transaction, old: DecorationSet): DecorationSet {
  const touched = textOnlyChanges(tr);
  if (!touched) return emptyBlocks(tr.doc);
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
