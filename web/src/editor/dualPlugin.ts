/**
 * Dual dialogue on screen: the blocks of the pairs that the pairing rule forms carry a hidden
 * side marker `dual-left` / `dual-right` at their start, which the style sheet turns into the
 * two columns; a marked cue that forms no pair carries `dual-lone`, shown as " ^" after its
 * name. Markers inside the blocks rather than classes on them keep the redraw of a long
 * script from scanning every pair for every block. The rule runs again only when the types
 * or dual marks changed, so typing inside an element just carries the markers along.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { dualPairing } from '../engine';
import type { ElementType } from '../engine/types';
import { textOnlyChanges } from './textOnly';

interface DualState {
  signature: string;
  decorations: DecorationSet;
  /** The indexes of the blocks standing in a column of a pair. */
  columns: ReadonlySet<number>;
}

export const dualKey = new PluginKey<DualState>('dual');

/** Whether the block at `index` stands in a column of a dual dialogue pair. */
export function isDualColumn(state: EditorState, index: number): boolean {
  return dualKey.getState(state)?.columns.has(index) ?? false;
}

const kNoColumns: ReadonlySet<number> = new Set();

/** Types and dual marks, which are all the pairing rule looks at. */
function structureSignature(doc: PmNode): string {
  let signature = '';
  doc.forEach((node) => {
    signature += `${node.type.name}${node.attrs.dual === true ? '^' : ''},`;
  });
  return signature;
}

function sideMarker(cls: string): HTMLElement {
  const marker = document.createElement('span');
  marker.className = `dual-side ${cls}`;
  marker.contentEditable = 'false';
  marker.setAttribute('aria-hidden', 'true');
  return marker;
}

/** The side class of a rendered block, read from its marker. */
export function dualSideOf(block: Element): 'dual-left' | 'dual-right' | 'dual-lone' | null {
  const marker = block.querySelector(':scope > .dual-side');
  for (const side of ['dual-left', 'dual-right', 'dual-lone'] as const) {
    if (marker?.classList.contains(side)) return side;
  }
  return null;
}

function drawPairs(doc: PmNode, signature: string): DualState {
  const blocks: { type: ElementType; text: string; lang: null; dual?: boolean }[] = [];
  let anyDual = false;
  doc.forEach((node) => {
    const dual = node.attrs.dual === true;
    anyDual ||= dual;
    blocks.push({ type: node.type.name as ElementType, text: '', lang: null, dual });
  });
  if (!anyDual) return { signature, decorations: DecorationSet.empty, columns: kNoColumns };
  const sides = dualPairing(blocks);
  const decorations: Decoration[] = [];
  const columns = new Set<number>();
  doc.forEach((node, offset, index) => {
    const side = sides[index];
    if (side) columns.add(index);
    let cls: string | null = side ? `dual-${side}` : null;
    if (!side && node.attrs.dual === true && node.type.name === 'character') cls = 'dual-lone';
    // The left column's last block keeps the usual gap to what follows both columns.
    if (side === 'left' && sides[index + 1] !== 'left') cls += ' dual-last';
    if (cls) {
      const marker = cls;
      decorations.push(
        Decoration.widget(offset + 1, () => sideMarker(marker), {
          side: -1,
          ignoreSelection: true,
          key: marker,
        }),
      );
    }
  });
  return { signature, decorations: DecorationSet.create(doc, decorations), columns };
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
          return { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        return drawPairs(tr.doc, signature);
      },
    },
    props: {
      decorations: (state) => dualKey.getState(state)?.decorations,
    },
  });
}
