/**
 * Page marks and scene numbers: widgets that are not part of the text. Marks come from the
 * estimate until the layout engine sends exact breaks; both kinds, and the scene numbers,
 * are drawn again only when their signature changes and otherwise ride along with the text.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { estimatedPageBreaks } from '../engine';
import type { Element, EstimatedBreak, OutlineEntry } from '../engine/types';
import { OutlineReader } from './outline';
import { elementCache, elementsAfter, elementsFromDoc } from './schema';
import { textOnlyChanges } from './textOnly';
import { isOpeningSlice } from './openingSlice';

/** Where a page begins; `label` is its printed number while the pages are locked ("12A"). */
export type PageBreak = EstimatedBreak & { label?: string };

interface PageMarksState {
  decorations: DecorationSet;
  signature: string;
  exact: boolean;
  /** The breaks drawn, kept for the blocks of a script being opened that come later. */
  breaks: readonly PageBreak[];
}

export const pageMarksKey = new PluginKey<PageMarksState>('pageMarks');
export const sceneNumbersKey = new PluginKey<SceneNumbersState>('sceneNumbers');

export function breakSignature(breaks: readonly PageBreak[], exact: boolean): string {
  return (exact ? '=' : '~') + breaks.map((b) => `${b.element}:${b.label ?? b.page}`).join(',');
}

function blockOffsets(doc: PmNode): number[] {
  const offsets: number[] = [];
  doc.forEach((_node, offset) => offsets.push(offset));
  return offsets;
}

function pageMark(page: number | string, exact: boolean): HTMLElement {
  const mark = document.createElement('span');
  mark.className = exact ? 'page-mark' : 'page-mark page-mark-estimate';
  mark.contentEditable = 'false';
  mark.setAttribute('aria-hidden', 'true');
  const label = document.createElement('span');
  label.className = 'page-mark-label';
  label.textContent = exact ? `page ${page}` : `≈ page ${page}`;
  mark.append(label);
  return mark;
}

/**
 * Each mark sits inside the block that starts the page, ahead of its text. Decorations inside
 * blocks are looked up per block in logarithmic time, whereas ones between blocks are scanned
 * for every block of the document on every redraw — in a long script that scan alone would
 * cost more than a keystroke may.
 */
function drawMarks(doc: PmNode, breaks: readonly PageBreak[], exact: boolean): PageMarksState {
  const offsets = blockOffsets(doc);
  const decorations = breaks
    .filter((b) => b.element > 0 && b.element < offsets.length)
    .map((b) =>
      Decoration.widget(offsets[b.element]! + 1, () => pageMark(b.label ?? b.page, exact), {
        side: -1,
        ignoreSelection: true,
        key: `${exact ? '=' : '~'}${b.label ?? b.page}`,
      }),
    );
  return {
    decorations: DecorationSet.create(doc, decorations),
    signature: breakSignature(breaks, exact),
    exact,
    breaks,
  };
}

/** Whether the change only added blocks after the last one. */
function endGrew(tr: Transaction): boolean {
  const before = tr.before;
  const count = before.childCount;
  for (let i = 0; i < count; i++) if (before.child(i) !== tr.doc.child(i)) return false;
  return true;
}

type MarksMeta = { exact: readonly PageBreak[] } | { estimate: readonly PageBreak[] };

/** A state-only change carrying the layout engine's breaks. */
export function setExactBreaks(state: EditorState, breaks: readonly PageBreak[]): Transaction {
  const meta: MarksMeta = { exact: breaks };
  return state.tr.setMeta(pageMarksKey, meta).setMeta('addToHistory', false);
}

/**
 * The estimate crosses the engine boundary with the whole element list, which costs more
 * than a keystroke may in a long script; after a change it is therefore taken a moment later,
 * once typing pauses, and the marks ride along with the text meanwhile.
 */
export const kEstimateDelayMs = 120;

export function pageMarksPlugin(): Plugin<PageMarksState> {
  const cache = elementCache;
  const estimate = (doc: PmNode) => estimatedPageBreaks(elementsFromDoc(doc, cache));
  return new Plugin<PageMarksState>({
    key: pageMarksKey,
    state: {
      init: (_config, state) => drawMarks(state.doc, estimate(state.doc), false),
      apply(tr, old) {
        const meta = tr.getMeta(pageMarksKey) as MarksMeta | undefined;
        if (meta && 'exact' in meta) {
          if (breakSignature(meta.exact, true) === old.signature) return old;
          return drawMarks(tr.doc, meta.exact, true);
        }
        const carried = tr.docChanged
          ? { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) }
          : old;
        // Blocks added at the end (the rest of a script being opened) may start exact pages.
        if (old.exact && tr.doc.childCount > tr.before.childCount && endGrew(tr)) {
          const drawnUpTo = tr.before.childCount;
          if (old.breaks.some((b) => b.element >= drawnUpTo && b.element < tr.doc.childCount)) {
            return drawMarks(tr.doc, old.breaks, true);
          }
        }
        if (!meta || old.exact) return carried;
        if (breakSignature(meta.estimate, false) === old.signature) return carried;
        return drawMarks(tr.doc, meta.estimate, false);
      },
    },
    view() {
      let timer: ReturnType<typeof setTimeout> | undefined;
      return {
        update(view, previous) {
          if (view.state.doc === previous.doc || pageMarksKey.getState(view.state)?.exact) return;
          clearTimeout(timer);
          timer = setTimeout(() => {
            if (pageMarksKey.getState(view.state)?.exact) return;
            const meta: MarksMeta = { estimate: estimate(view.state.doc) };
            view.dispatch(view.state.tr.setMeta(pageMarksKey, meta).setMeta('addToHistory', false));
          }, kEstimateDelayMs);
        },
        destroy: () => clearTimeout(timer),
      };
    },
    props: { decorations: (state) => pageMarksKey.getState(state)?.decorations },
  });
}

interface SceneNumbersState {
  decorations: DecorationSet;
  /** Scene numbers are locked: headings added since number from their neighbours. */
  locked: boolean;
  /** The outline the numbers were last drawn or checked against. */
  entries: readonly OutlineEntry[];
  /** The element list of the document they were checked against. */
  elements: Element[];
  doc: PmNode;
}

function sceneNumber(n: string): HTMLElement {
  const mark = document.createElement('span');
  mark.className = 'scene-number';
  mark.contentEditable = 'false';
  mark.setAttribute('aria-hidden', 'true');
  mark.textContent = n;
  return mark;
}

/** Each printed heading's number and where its mark goes, in order. */
function numberMarks(doc: PmNode, entries: readonly OutlineEntry[]): { at: number; n: string }[] {
  const offsets = blockOffsets(doc);
  const marks: { at: number; n: string }[] = [];
  for (const { element, n, section } of entries) {
    if (!section && element < offsets.length) marks.push({ at: offsets[element]! + 1, n: n ?? '' });
  }
  return marks;
}

/** Whether `set` holds exactly these marks (the ones carried along may already be right). */
function holds(set: DecorationSet, marks: readonly { at: number; n: string }[]): boolean {
  const drawn = set.find();
  if (drawn.length !== marks.length) return false;
  drawn.sort((a, b) => a.from - b.from);
  return drawn.every((d, i) => d.from === marks[i]!.at && d.spec.n === marks[i]!.n);
}

/**
 * The engine numbers the printed headings (a heading in the boneyard has none, a written
 * number is kept and counted on from), so the numbers beside the text are the printed ones.
 * Marks are keyed by their number alone, so a heading that only moved keeps its mark.
 */
function drawNumbers(doc: PmNode, marks: readonly { at: number; n: string }[]): DecorationSet {
  return DecorationSet.create(
    doc,
    marks.map(({ at, n }) =>
      Decoration.widget(at, () => sceneNumber(n), {
        side: -1,
        ignoreSelection: true,
        key: `scene-${n}`,
        n,
      }),
    ),
  );
}

const kRenumber = 'renumber';

/** A state-only change telling the scene numbers whether the script's numbers are locked. */
export function setNumbersLocked(state: EditorState, locked: boolean): Transaction {
  return state.tr.setMeta(sceneNumbersKey, { locked }).setMeta('addToHistory', false);
}

/** Whether the script's scene numbers are locked, as the editor was last told. */
export function numbersLocked(state: EditorState): boolean {
  return sceneNumbersKey.getState(state)?.locked ?? false;
}

export function sceneNumbersPlugin(): Plugin<SceneNumbersState> {
  const cache = elementCache;
  const outline = new OutlineReader();
  /**
   * The numbers for `doc`: the outline is asked again only when an element that takes part in
   * it changed, and the marks carried along are kept when they already say the same.
   */
  const renumber = (
    doc: PmNode,
    elements: Element[],
    carried: DecorationSet | null,
    old: SceneNumbersState | null,
    locked: boolean,
  ): SceneNumbersState => {
    const entries = outline.read(elements, locked);
    if (carried && old?.entries === entries) {
      return { decorations: carried, locked, entries, elements, doc };
    }
    const marks = numberMarks(doc, entries);
    const decorations = carried && holds(carried, marks) ? carried : drawNumbers(doc, marks);
    return { decorations, locked, entries, elements, doc };
  };
  return new Plugin<SceneNumbersState>({
    key: sceneNumbersKey,
    state: {
      init: (_config, state) => {
        const elements = elementsFromDoc(state.doc, cache);
        return renumber(state.doc, elements, null, null, false);
      },
      apply(tr, old) {
        const meta = tr.getMeta(sceneNumbersKey) as
          typeof kRenumber | { locked: boolean } | undefined;
        const locked = typeof meta === 'object' ? meta.locked : old.locked;
        const again = meta === kRenumber || locked !== old.locked;
        if (!tr.docChanged && !again) return old;
        const carried = tr.docChanged ? old.decorations.map(tr.mapping, tr.doc) : old.decorations;
        // Typing within elements rarely moves a number, and a slice of a script being opened
        // moves none: the numbers ride along and are read again once the changes pause, as
        // the page estimate is.
        if (!again && (textOnlyChanges(tr) || isOpeningSlice(tr))) {
          return { ...old, decorations: carried };
        }
        const elements = elementsAfter(old.doc, old.elements, tr.doc, cache);
        return renumber(tr.doc, elements, carried, old, locked);
      },
    },
    view() {
      let timer: ReturnType<typeof setTimeout> | undefined;
      return {
        update(view, previous) {
          if (view.state.doc === previous.doc) return;
          clearTimeout(timer);
          timer = setTimeout(() => {
            view.dispatch(
              view.state.tr.setMeta(sceneNumbersKey, kRenumber).setMeta('addToHistory', false),
            );
          }, kEstimateDelayMs);
        },
        destroy: () => clearTimeout(timer),
      };
    },
    props: { decorations: (state) => sceneNumbersKey.getState(state)?.decorations },
  });
}
