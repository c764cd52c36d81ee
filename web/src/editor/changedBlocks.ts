import type { Node as PmNode } from 'prosemirror-model';

/**
 * The run of top-level blocks a change replaced: `before`'s blocks [from, oldTo) became `doc`'s
 * [from, to), and every block outside the run is the very same node on both sides.
 */
export function changedBlocks(
  before: PmNode,
  doc: PmNode,
): { from: number; oldTo: number; to: number } {
  const shorter = Math.min(before.childCount, doc.childCount);
  let from = 0;
  while (from < shorter && before.child(from) === doc.child(from)) from++;
  let oldTo = before.childCount;
  let to = doc.childCount;
  while (oldTo > from && to > from && before.child(oldTo - 1) === doc.child(to - 1)) {
    oldTo--;
    to--;
  }
  return { from, oldTo, to };
}
