/**
 * A dialogue or parenthetical right under its cue, and a dialogue right under its
 * parenthetical, sit without the usual gap above them. The editor marks those blocks itself
 * rather than leaving the style sheet to pick them by the block before them: with a rule on
 * the previous sibling, the browser restyles every dialogue and parenthetical of the script
 * whenever a cue or parenthetical block is added or removed — a paste, an undo, a join.
 *
 * The mark is an attribute on the block's element, outside the editor's rendering, so only
 * the blocks a change redrew, and the one after them, need it set again.
 */
import type { Node as PmNode } from 'prosemirror-model';

export const kJoinedAttribute = 'data-joined';

function joins(previous: PmNode | null, block: PmNode): boolean {
  if (!previous) return false;
  const above = previous.type.name;
  const type = block.type.name;
  return (
    (above === 'character' && (type === 'dialogue' || type === 'parenthetical')) ||
    (above === 'parenthetical' && type === 'dialogue')
  );
}

/**
 * Sets the mark on the page's blocks [from, to) of `doc` as their predecessors have it. The
 * page's children are the document's blocks, one each; a page out of step with the document
 * (about to be drawn again) is left alone.
 */
export function markJoined(dom: HTMLElement, doc: PmNode, from: number, to: number): void {
  const blocks = dom.children;
  if (blocks.length !== doc.childCount) return;
  to = Math.min(to, doc.childCount);
  for (let i = Math.max(0, from); i < to; i++) {
    const joined = joins(i > 0 ? doc.child(i - 1) : null, doc.child(i));
    const block = blocks[i]!;
    if (block.hasAttribute(kJoinedAttribute) !== joined) {
      block.toggleAttribute(kJoinedAttribute, joined);
    }
  }
}
