/**
 * Dual dialogue on screen: the blocks of the pairs that the pairing rule forms carry a hidden
 * side marker `dual-left` / `dual-right` at their start, which the style sheet turns into the
 * two columns; a marked cue that forms no pair carries `dual-lone`, shown as " ^" after its
 * name. Markers inside the blocks rather than classes on them keep the redraw of a long
 * script from scanning every pair for every block. Typing inside an element just carries the
 * markers along; any other change has the engine read the scenes it touched again.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { dualPairing } from '../engine';
import type { DualSide, ElementType } from '../engine/types';
import { textOnlyChanges } from './textOnly';
import { changedBlocks } from './changedBlocks';

interface DualState {
  /** Each block's side in a pair, by index. */
  sides: readonly (DualSide | null)[];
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

/** The engine's sides for the blocks [from, to) of `doc`, read as a script of their own. */
function sidesOf(doc: PmNode, from: number, to: number): (DualSide | null)[] {
  const blocks: { type: ElementType; text: string; lang: null; dual?: boolean }[] = [];
  let anyDual = false;
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    const dual = node.attrs.dual === true;
    anyDual ||= dual;
    blocks.push({ type: node.type.name as ElementType, text: '', lang: null, dual });
  }
  if (!anyDual) return new Array<null>(to - from).fill(null);
  return dualPairing(blocks).map((side) => side ?? null);
}

/** The markers of the blocks [from, to), which start at `pos`. */
function markers(
  doc: PmNode,
  sides: readonly (DualSide | null)[],
  from: number,
  to: number,
  pos: number,
): Decoration[] {
  const decorations: Decoration[] = [];
  for (let index = from; index < to; index++) {
    const node = doc.child(index);
    const side = sides[index];
    let cls: string | null = side ? `dual-${side}` : null;
    if (!side && node.attrs.dual === true && node.type.name === 'character') cls = 'dual-lone';
    // The left column's last block keeps the usual gap to what follows both columns.
    if (side === 'left' && sides[index + 1] !== 'left') cls += ' dual-last';
    if (cls) {
      const marker = cls;
      decorations.push(
        Decoration.widget(pos + 1, () => sideMarker(marker), {
          side: -1,
          ignoreSelection: true,
          key: marker,
        }),
      );
    }
    pos += node.nodeSize;
  }
  return decorations;
}

function columnsOf(sides: readonly (DualSide | null)[]): ReadonlySet<number> {
  let columns: Set<number> | null = null;
  sides.forEach((side, index) => {
    if (side) (columns ??= new Set()).add(index);
  });
  return columns ?? kNoColumns;
}

function drawPairs(doc: PmNode): DualState {
  const sides = sidesOf(doc, 0, doc.childCount);
  const decorations = DecorationSet.create(doc, markers(doc, sides, 0, doc.childCount, 0));
  return { sides, decorations, columns: columnsOf(sides) };
}

const isHeading = (node: PmNode) => node.type.name === 'scene_heading';

/**
 * The pairs after a change of the elements' structure. A pair never reaches across a scene
 * heading, so only the scenes the change touched are read again, as scripts of their own,
 * and the rest keep their sides and markers.
 */
function redrawPairs(tr: Transaction, old: DualState): DualState {
  const before = tr.before;
  const doc = tr.doc;
  if (old.sides.length !== before.childCount) return drawPairs(doc);
  let { from, oldTo, to } = changedBlocks(before, doc);
  // Out to an unchanged heading on either side; the one before is read with its scene.
  if (from > 0) from--;
  while (from > 0 && !isHeading(doc.child(from))) from--;
  while (to < doc.childCount && !isHeading(doc.child(to))) {
    to++;
    oldTo++;
  }
  const sides = [...old.sides.slice(0, from), ...sidesOf(doc, from, to), ...old.sides.slice(oldTo)];
  let start = 0;
  for (let i = 0; i < from; i++) start += doc.child(i).nodeSize;
  let end = start;
  for (let i = from; i < to; i++) end += doc.child(i).nodeSize;
  let decorations = old.decorations.map(tr.mapping, doc);
  decorations = decorations.remove(decorations.find(start, end));
  decorations = decorations.add(doc, markers(doc, sides, from, to, start));
  return { sides, decorations, columns: columnsOf(sides) };
}

export function dualPlugin(): Plugin<DualState> {
  return new Plugin<DualState>({
    key: dualKey,
    state: {
      init: (_config, state) => drawPairs(state.doc),
      apply(tr, old) {
        if (!tr.docChanged) return old;
        if (textOnlyChanges(tr)) {
          return { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        return redrawPairs(tr, old);
      },
    },
    props: {
      decorations: (state) => dualKey.getState(state)?.decorations,
    },
  });
}
