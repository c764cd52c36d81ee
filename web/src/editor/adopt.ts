/**
 * Taking the engine's answer for a whole script into the editor: the engine hands back the
 * element list with marks or numbers changed, or elements added or gone, and the document is
 * changed only where the two differ.
 */
import type { Node as PmNode } from 'prosemirror-model';
import type { Transaction } from 'prosemirror-state';
import type { Element } from '../engine/types';
import { blockStart } from './renderWindow';
import { elementCache, elementOfNode, nodeOfElement } from './schema';

const sameElement = (a: Element, b: Element) =>
  a.type === b.type &&
  a.text === b.text &&
  (a.lang ?? null) === (b.lang ?? null) &&
  (a.dual === true) === (b.dual === true) &&
  a.id === b.id &&
  a.number === b.number &&
  a.revision === b.revision &&
  a.deletedBefore === b.deletedBefore;

/**
 * Changes `doc` into the document of `elements`: outside the run where they differ the blocks
 * stay; inside it, a block that keeps its type and text only takes the new attributes (its
 * text and the cursor in it stay put), and the rest is replaced.
 */
export function replaceDiffering(
  tr: Transaction,
  doc: PmNode,
  elements: readonly Element[],
): Transaction {
  const schema = doc.type.schema;
  const count = doc.childCount;
  const old = (i: number) => elementCache.get(doc.child(i)) ?? elementOfNode(doc.child(i));
  let from = 0;
  while (from < count && from < elements.length && sameElement(old(from), elements[from]!)) from++;
  let oldTo = count;
  let to = elements.length;
  while (oldTo > from && to > from && sameElement(old(oldTo - 1), elements[to - 1]!)) {
    oldTo--;
    to--;
  }
  if (from === oldTo && from === to) return tr;
  const start = blockStart(doc, from);
  if (oldTo - from === to - from) {
    let pos = start;
    for (let i = from; i < oldTo; i++) {
      const node = doc.child(i);
      const next = nodeOfElement(schema, elements[i]!);
      if (node.type === next.type && node.textContent === next.textContent) {
        tr.setNodeMarkup(pos, null, next.attrs);
      } else {
        tr.replaceWith(pos, pos + node.nodeSize, next);
      }
      pos += next.nodeSize;
    }
    return tr;
  }
  const end = blockStart(doc, oldTo);
  const nodes = elements.slice(from, to).map((element) => nodeOfElement(schema, element));
  if (nodes.length === 0 && from === 0 && oldTo === count) {
    nodes.push(schema.nodes.scene_heading!.create());
  }
  return tr.replaceWith(start, end, nodes);
}
