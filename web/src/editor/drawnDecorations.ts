/**
 * The decorations that only colour text — find highlights, presentation marks, placeholders —
 * merged into one set and, in a long script, drawn only over the blocks that are laid out.
 *
 * Every redraw walks the script's blocks and asks the decorations for each one: with a set per
 * plug-in, a lookup in every set for every block, and a group built for every block that more
 * than one set decorates. With find open on a common word the highlights alone reach a thousand
 * blocks. Blocks outside the render window have no boxes, so their colours are never seen; they
 * are drawn again, with them, when the window reaches them. What shapes the page (page marks,
 * scene numbers, dual columns) stays drawn everywhere, so a block keeps its height either way.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { blockStart } from './renderWindow';

/** One plug-in's decorations as of a state; undefined when the plug-in is not installed. */
export type DecorationSource = (state: EditorState) => DecorationSet | undefined;

/** A run of top-level blocks [from, to), or null for all of them. */
export type BlockRange = readonly [number, number] | null;

interface Drawn {
  doc: PmNode;
  sets: readonly DecorationSet[];
  range: BlockRange;
  decorations: DecorationSet;
}

const drawnKey = new PluginKey('drawn-decorations');

function sameRange(a: BlockRange, b: BlockRange): boolean {
  return a === b || (a !== null && b !== null && a[0] === b[0] && a[1] === b[1]);
}

/** The decorations of `sets` over the blocks in `range`, as one set. */
function merge(doc: PmNode, sets: readonly DecorationSet[], range: BlockRange): DecorationSet {
  const drawn = sets.filter((set) => set !== DecorationSet.empty);
  if (range === null && drawn.length <= 1) return drawn[0] ?? DecorationSet.empty;
  const [from, to] = range === null ? [0, doc.content.size] : range.map((i) => blockStart(doc, i));
  const decorations: Decoration[] = [];
  for (const set of drawn) {
    for (const decoration of set.find(from, to)) decorations.push(decoration);
  }
  return DecorationSet.create(doc, decorations);
}

/**
 * The plug-in that draws the decorations of `sources`, read in the order given (the order in
 * which widgets sharing a position and a side are drawn); `shown` answers the blocks laid out
 * at the moment of drawing.
 */
export function drawnDecorations(
  sources: readonly DecorationSource[],
  shown: () => BlockRange,
): Plugin {
  let last: Drawn | null = null;
  return new Plugin({
    key: drawnKey,
    props: {
      decorations(state) {
        const sets = sources.map((source) => source(state) ?? DecorationSet.empty);
        const range = shown();
        if (
          last &&
          last.doc === state.doc &&
          sameRange(last.range, range) &&
          sets.every((set, i) => set === last!.sets[i])
        ) {
          return last.decorations;
        }
        last = { doc: state.doc, sets, range, decorations: merge(state.doc, sets, range) };
        return last.decorations;
      },
    },
  });
}
