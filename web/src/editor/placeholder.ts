/** An empty element shows its type key as a faint placeholder (drawn by the style sheet). */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';

export const placeholderKey = new PluginKey<DecorationSet>('placeholder');

function emptyBlocks(doc: PmNode): DecorationSet {
  const decorations: Decoration[] = [];
  doc.forEach((node, offset) => {
    if (node.content.size !== 0) return;
    decorations.push(
      Decoration.node(offset, offset + node.nodeSize, {
        'data-empty': node.type.name.toUpperCase(),
      }),
    );
  });
  return DecorationSet.create(doc, decorations);
}

export function placeholderPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: placeholderKey,
    state: {
      init: (_config, state) => emptyBlocks(state.doc),
      apply: (tr, old) => (tr.docChanged ? emptyBlocks(tr.doc) : old),
    },
    props: { decorations: (state) => placeholderKey.getState(state) },
  });
}
