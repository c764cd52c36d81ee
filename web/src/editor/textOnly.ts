/**
 * Most transactions while writing only change text inside one element. The plug-ins that look
 * at the element structure (types, attributes, the run of blocks) skip their pass over the
 * whole script for such a change and carry their decorations along instead; in a long script
 * that pass is what a keystroke would otherwise pay for.
 */
import type { Node as PmNode } from 'prosemirror-model';
import type { Transaction } from 'prosemirror-state';
import { ReplaceStep } from 'prosemirror-transform';

function inlineOnly(content: PmNode['content']): boolean {
  let inline = true;
  content.forEach((node) => {
    inline &&= node.isInline;
  });
  return inline;
}

/**
 * Where each step of a text-only transaction changed text, as positions in the transaction's
 * final document; null when some step added, removed, split, joined or changed an element.
 */
export function textOnlyChanges(tr: Transaction): number[] | null {
  const touched: number[] = [];
  for (let i = 0; i < tr.steps.length; i++) {
    const step = tr.steps[i];
    if (!(step instanceof ReplaceStep)) return null;
    const { from, to, slice } = step;
    if (slice.openStart !== 0 || slice.openEnd !== 0 || !inlineOnly(slice.content)) return null;
    const $from = tr.docs[i]!.resolve(from);
    if ($from.depth !== 1 || to > $from.end(1)) return null;
    touched.push(tr.mapping.slice(i + 1).map(from));
  }
  return touched;
}

/** Whether every one of these transactions left the elements' structure as it was. */
export function onlyTextChanged(transactions: readonly Transaction[]): boolean {
  return transactions.every((tr) => !tr.docChanged || textOnlyChanges(tr) !== null);
}
