/**
 * Page marks and scene numbers: widgets that are not part of the text. Marks come from the
 * estimate until the layout engine sends exact breaks; both kinds, and the scene numbers,
 * are drawn again only when their signature changes and otherwise ride along with the text.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { estimatedPageBreaks, scriptOutline } from '../engine';
import type { Element, EstimatedBreak } from '../engine/types';
import { elementsFromDoc, isElementNode } from './schema';
import { textOnlyChanges } from './textOnly';

export type PageBreak = EstimatedBreak;

interface PageMarksState {
  decorations: DecorationSet;
  signature: string;
  exact: boolean;
}

export const pageMarksKey = new PluginKey<PageMarksState>('pageMarks');
export const sceneNumbersKey = new PluginKey<SceneNumbersState>('sceneNumbers');

export function breakSignature(breaks: readonly PageBreak[], exact: boolean): string {
  return (exact ? '=' : '~') + breaks.map((b) => `${b.element}:${b.page}`).join(',');
}

function blockOffsets(doc: PmNode): number[] {
  const offsets: number[] = [];
  doc.forEach((_node, offset) => offsets.push(offset));
  return offsets;
}

function pageMark(page: number, exact: boolean): HTMLElement {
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
      Decoration.widget(offsets[b.element]! + 1, () => pageMark(b.page, exact), {
        side: -1,
        ignoreSelection: true,
        key: `${exact ? '=' : '~'}${b.page}`,
      }),
    );
  return {
    decorations: DecorationSet.create(doc, decorations),
    signature: breakSignature(breaks, exact),
    exact,
  };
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
  const cache = new WeakMap<PmNode, Element>();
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
  signature: string;
}

function sceneNumber(n: string): HTMLElement {
  const mark = document.createElement('span');
  mark.className = 'scene-number';
  mark.contentEditable = 'false';
  mark.setAttribute('aria-hidden', 'true');
  mark.textContent = n;
  return mark;
}

/**
 * The engine numbers the printed headings (a heading in the boneyard has none, a written
 * number is kept and counted on from), so the numbers beside the text are the printed ones.
 */
function drawNumbers(doc: PmNode, cache: WeakMap<PmNode, Element>): SceneNumbersState {
  const offsets: number[] = [];
  doc.forEach((node, offset) => {
    if (isElementNode(node)) offsets.push(offset);
  });
  const scenes = scriptOutline(elementsFromDoc(doc, cache)).filter((entry) => !entry.section);
  const decorations = scenes.map(({ element, n = '' }) =>
    Decoration.widget(offsets[element]! + 1, () => sceneNumber(n), {
      side: -1,
      ignoreSelection: true,
      key: `scene-${n}-${element}`,
    }),
  );
  const signature = scenes.map(({ element, n }) => `${element}:${n}`).join(',');
  return { decorations: DecorationSet.create(doc, decorations), signature };
}

const kRenumber = 'renumber';

export function sceneNumbersPlugin(): Plugin<SceneNumbersState> {
  const cache = new WeakMap<PmNode, Element>();
  return new Plugin<SceneNumbersState>({
    key: sceneNumbersKey,
    state: {
      init: (_config, state) => drawNumbers(state.doc, cache),
      apply(tr, old) {
        const renumber = tr.getMeta(sceneNumbersKey) === kRenumber;
        if (!tr.docChanged && !renumber) return old;
        // Typing within elements rarely moves a number: the numbers ride along with the
        // text and are read again once typing pauses, as the page estimate is.
        if (!renumber && textOnlyChanges(tr)) {
          return { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        const drawn = drawNumbers(tr.doc, cache);
        if (drawn.signature === old.signature) {
          return { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        return drawn;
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
