/**
 * Dual dialogue on screen: the pairs that the pairing rule forms get the column classes
 * `dual-left` / `dual-right`; a marked cue that forms no pair gets `dual-lone`, which shows
 * " ^" after its name. The rule runs again only when the types or dual marks changed, so
 * typing inside an element just carries the classes along.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { dualPairing } from '../engine';
import type { ElementType } from '../engine/types';
import { textOnlyChanges } from './textOnly';

interface DualState {
  signature: string;
  decorations: DecorationSet;
}

export const dualKey = new PluginKey<DualState>('dual');

/** Types and dual marks, which are all the pairing rule looks at. */
function structureSignature(doc: PmNode): string {
  let signature = '';
  doc.forEach((node) => {
    signature += `${node.type.name}${node.attrs.dual === true ? '^' : ''},`;
  });
  return signature;
}

function drawPairs(doc: PmNode, signature: string): DualState {
  const blocks: { type: ElementType; text: string; lang: null; dual?: boolean }[] = [];
  let anyDual = false;
  doc.forEach((node) => {
    const dual = node.attrs.dual === true;
    anyDual ||= dual;
    blocks.push({ type: node.type.name as ElementType, text: '', lang: null, dual });
  });
  if (!anyDual) return { signature, decorations: DecorationSet.empty };
  const sides = dualPairing(blocks);
  const decorations: Decoration[] = [];
  doc.forEach((node, offset, index) => {
    const side = sides[index];
    let cls: string | null = side ? `dual-${side}` : null;
    if (!side && node.attrs.dual === true && node.type.name === 'character') cls = 'dual-lone';
    if (cls) decorations.push(Decoration.node(offset, offset + node.nodeSize, { class: cls }));
  });
  return { signature, decorations: DecorationSet.create(doc, decorations) };
}

export function dualPlugin(): Plugin<DualState> {
  return new Plugin<DualState>({
    key: dualKey,
    state: {
      init: (_config, state) => drawPairs(state.doc, structureSignature(state.doc)),
      apply(tr, old) {
        if (!tr.docChanged) return old;
        const signature = textOnlyChanges(tr) ? old.signature : structureSignature(tr.doc);
        if (signature === old.signature) {
          return { signature, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        return drawPairs(tr.doc, signature);
      },
    },
    props: {
      decorations: (state) => dualKey.getState(state)?.decorations,
    },
  });
}
