/**
 * The `find` plug-in: the query and options of the find bar, every match in the document
 * (never across two elements), the current one, and the replace commands. Whole words are
 * bounded by Unicode letters, combining marks and numbers, so a Malayalam or Tamil word does
 * not match when a vowel sign follows it.
 */
import type { Node as PmNode } from 'prosemirror-model';
import {
  Plugin,
  PluginKey,
  TextSelection,
  type EditorState,
  type Transaction,
} from 'prosemirror-state';
import { Decoration, DecorationSet, type EditorView } from 'prosemirror-view';

export interface FindOptions {
  matchCase: boolean;
  wholeWord: boolean;
}

export interface Hit {
  from: number;
  to: number;
}

export interface FindState {
  query: string;
  options: FindOptions;
  hits: Hit[];
  /** -1 when there are no hits. */
  current: number;
  decorations: DecorationSet;
}

export const kNoOptions: FindOptions = { matchCase: false, wholeWord: false };

type FindMeta =
  | { kind: 'query'; query: string; options: FindOptions }
  | { kind: 'current'; index: number }
  /** A replacement: the index stays and is taken modulo the new number of hits. */
  | { kind: 'replaced'; index: number };

export const findKey = new PluginKey<FindState>('find');

export const findDecorations = (state: EditorState) => findKey.getState(state)?.decorations;

/** The match expression; null for an empty query, which finds nothing. */
export function matchExpression(query: string, options: FindOptions): RegExp | null {
  if (query === '') return null;
  let source = query.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  if (options.wholeWord) source = `(?<![\\p{L}\\p{M}\\p{N}])${source}(?![\\p{L}\\p{M}\\p{N}])`;
  return new RegExp(source, options.matchCase ? 'gu' : 'giu');
}

function pushHits(hits: Hit[], node: PmNode, offset: number, expression: RegExp): void {
  const text = node.textContent;
  if (text === '') return;
  const start = offset + 1;
  for (const match of text.matchAll(expression)) {
    hits.push({ from: start + match.index, to: start + match.index + match[0].length });
  }
}

export function hitsIn(doc: PmNode, expression: RegExp | null): Hit[] {
  const hits: Hit[] = [];
  if (!expression) return hits;
  doc.forEach((node, offset) => pushHits(hits, node, offset, expression));
  return hits;
}

/**
 * The hits after a change: those of the blocks it touched found again, the others carried
 * through it. Matches never cross elements, so an untouched block keeps its own.
 */
function hitsAfter(
  old: readonly Hit[],
  tr: Transaction,
  touched: Hit | null,
  expression: RegExp | null,
): Hit[] {
  if (!expression || !touched) return hitsIn(tr.doc, expression);
  // Mapped as bare positions, and a hit the change left where it was keeps its object: a
  // keystroke with thousands of hits then makes few objects for the collector.
  const { mapping } = tr;
  const hits: Hit[] = [];
  const after: Hit[] = [];
  for (const hit of old) {
    const from = mapping.map(hit.from, 1);
    const to = mapping.map(hit.to, -1);
    if (to <= from) continue; // deleted
    if (to <= touched.from) hits.push(from === hit.from && to === hit.to ? hit : { from, to });
    else if (from >= touched.to) after.push({ from, to });
  }
  tr.doc.nodesBetween(touched.from, touched.to, (node, offset) => {
    pushHits(hits, node, offset, expression);
    return false;
  });
  for (const hit of after) hits.push(hit);
  return hits;
}

/** The current index kept within the hits: matches that come back after none have a current one. */
const clampIndex = (index: number, count: number) =>
  count === 0 ? -1 : Math.min(Math.max(index, 0), count - 1);

const highlight = (hit: Hit, current: boolean) =>
  Decoration.inline(
    hit.from,
    hit.to,
    { class: current ? 'find-hit find-current' : 'find-hit' },
    { current },
  );

function decorate(doc: PmNode, hits: readonly Hit[], current: number): DecorationSet {
  if (hits.length === 0) return DecorationSet.empty;
  return DecorationSet.create(
    doc,
    hits.map((hit, i) => highlight(hit, i === current)),
  );
}

/** The blocks a change touched, as a range of the new document; null when it touched none. */
function touchedBlocks(tr: Transaction): Hit | null {
  let from = Infinity;
  let to = -Infinity;
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldFrom, _oldTo, newFrom, newTo) => {
      from = Math.min(from, rest.map(newFrom, -1));
      to = Math.max(to, rest.map(newTo, 1));
    });
  });
  if (from > to) return null;
  const { doc } = tr;
  const $from = doc.resolve(Math.max(0, Math.min(from, doc.content.size)));
  const $to = doc.resolve(Math.max(0, Math.min(to, doc.content.size)));
  return {
    from: $from.depth >= 1 ? $from.before(1) : $from.pos,
    to: $to.depth >= 1 ? $to.after(1) : $to.pos,
  };
}

/** Whether the decorations cover exactly the hits, in any order. */
function sameSpans(decorations: readonly Decoration[], hits: readonly Hit[]): boolean {
  if (decorations.length !== hits.length) return false;
  const starts = decorations.map((d) => [d.from, d.to] as const).sort((a, b) => a[0] - b[0]);
  return starts.every(([from, to], i) => from === hits[i]!.from && to === hits[i]!.to);
}

/**
 * The highlights carried through a change: mapped, redrawn only in the blocks it touched,
 * and the current mark moved to the current hit. Redrawing every highlight on each
 * keystroke would cost the whole script's worth of decorations while the bar is open.
 */
function redecorate(
  old: DecorationSet,
  /** Where the current mark was before the change. */
  wasCurrent: Hit | undefined,
  tr: Transaction,
  /** The blocks the change touched; null when it changed no text. */
  touched: Hit | null,
  hits: readonly Hit[],
  current: number,
): DecorationSet {
  const doc = tr.doc;
  let set = tr.docChanged ? old.map(tr.mapping, doc) : old;
  if (touched) {
    const drawn = set.find(touched.from, touched.to);
    const fresh = hits.filter((hit) => hit.from >= touched.from && hit.to <= touched.to);
    // Most keystrokes leave the touched blocks' hits where the mapping put them; rebuilding
    // the set would copy the whole script's worth of highlights for nothing.
    if (!sameSpans(drawn, fresh)) {
      set = set.remove(drawn);
      set = set.add(
        doc,
        fresh.map((hit) => highlight(hit, false)),
      );
    }
  }
  const isMark = (spec: { current?: boolean }) => spec.current === true;
  const marked = wasCurrent
    ? set.find(tr.mapping.map(wasCurrent.from, -1), tr.mapping.map(wasCurrent.to, 1), isMark)
    : [];
  const hit = hits[current];
  if (marked.length === 1 && hit && marked[0]!.from === hit.from && marked[0]!.to === hit.to) {
    return set;
  }
  // `remove` blanks out the entries it takes from the array it is given.
  set = set.remove([...marked]);
  set = set.add(
    doc,
    marked
      .filter((m) => hits.some((h) => h.from === m.from && h.to === m.to))
      .map((m) => highlight(m, false)),
  );
  if (hit) {
    // `find` also answers the highlights that only touch the range: a hit right before or
    // after this one keeps its own.
    const plain = set.find(hit.from, hit.to, (spec) => spec.current === false);
    set = set.remove(plain.filter((d) => d.from === hit.from && d.to === hit.to));
    set = set.add(doc, [highlight(hit, true)]);
  }
  return set;
}

const kEmpty: FindState = {
  query: '',
  options: kNoOptions,
  hits: [],
  current: -1,
  decorations: DecorationSet.empty,
};

const wrap = (index: number, count: number) =>
  count === 0 ? -1 : ((index % count) + count) % count;

export function findPlugin(): Plugin<FindState> {
  return new Plugin<FindState>({
    key: findKey,
    state: {
      init: () => kEmpty,
      apply(tr, old, _before, state): FindState {
        const meta = tr.getMeta(findKey) as FindMeta | undefined;
        if (meta?.kind === 'query') {
          const hits = hitsIn(state.doc, matchExpression(meta.query, meta.options));
          const from = state.selection.from;
          const after = hits.findIndex((hit) => hit.from >= from);
          const current = hits.length === 0 ? -1 : Math.max(0, after);
          return {
            query: meta.query,
            options: meta.options,
            hits,
            current,
            decorations: decorate(state.doc, hits, current),
          };
        }
        if (tr.docChanged && old.query !== '') {
          const touched = touchedBlocks(tr);
          const hits = hitsAfter(old.hits, tr, touched, matchExpression(old.query, old.options));
          const current =
            meta?.kind === 'replaced'
              ? wrap(meta.index, hits.length)
              : clampIndex(old.current, hits.length);
          return {
            ...old,
            hits,
            current,
            decorations: redecorate(
              old.decorations,
              old.hits[old.current],
              tr,
              touched,
              hits,
              current,
            ),
          };
        }
        if (meta?.kind === 'current') {
          const current = wrap(meta.index, old.hits.length);
          const touched = tr.docChanged ? touchedBlocks(tr) : null;
          return {
            ...old,
            current,
            decorations: redecorate(
              old.decorations,
              old.hits[old.current],
              tr,
              touched,
              old.hits,
              current,
            ),
          };
        }
        return old;
      },
    },
  });
}

export function findState(state: EditorState): FindState {
  return findKey.getState(state) ?? kEmpty;
}

const withMeta = (tr: Transaction, meta: FindMeta) =>
  tr.setMeta(findKey, meta).setMeta('addToHistory', false);

export function setQuery(view: EditorView, query: string, options: FindOptions): void {
  view.dispatch(withMeta(view.state.tr, { kind: 'query', query, options }));
}

export function setCurrent(view: EditorView, index: number): void {
  view.dispatch(withMeta(view.state.tr, { kind: 'current', index }));
}

const isOnHit = (state: EditorState, hit: Hit | undefined) =>
  hit !== undefined && state.selection.from === hit.from && state.selection.to === hit.to;

/** Previous (-1) or Next (+1): the first step selects the match nearest after the cursor. */
export function step(view: EditorView, by: 1 | -1): void {
  const { hits, current } = findState(view.state);
  if (hits.length === 0) return;
  const index = wrap(
    isOnHit(view.state, hits[current]) ? current + by : Math.max(current, 0),
    hits.length,
  );
  const hit = hits[index]!;
  const tr = view.state.tr.setSelection(TextSelection.create(view.state.doc, hit.from, hit.to));
  view.dispatch(withMeta(tr, { kind: 'current', index }).scrollIntoView());
}

/** Replaces the selected current match and selects the next; otherwise only selects it. */
export function replaceCurrent(view: EditorView, replacement: string): void {
  const { hits, current } = findState(view.state);
  const hit = hits[current];
  if (!hit) return;
  if (!isOnHit(view.state, hit)) return step(view, 1);
  const tr = view.state.tr;
  if (replacement === '') tr.delete(hit.from, hit.to);
  else tr.insertText(replacement, hit.from, hit.to);
  view.dispatch(tr.setMeta(findKey, { kind: 'replaced', index: current } satisfies FindMeta));
  step(view, 1);
}

/** Every match, last to first, in one undo step; answers how many were replaced. */
export function replaceAll(view: EditorView, replacement: string): number {
  const { hits } = findState(view.state);
  if (hits.length === 0) return 0;
  const tr = view.state.tr;
  for (let i = hits.length - 1; i >= 0; i--) {
    const { from, to } = hits[i]!;
    if (replacement === '') tr.delete(from, to);
    else tr.insertText(replacement, from, to);
  }
  view.dispatch(
    tr.setMeta(findKey, { kind: 'replaced', index: 0 } satisfies FindMeta).scrollIntoView(),
  );
  return hits.length;
}

/** Replace-all on a stored element list, for a document no editor has open. */
export function replaceInTexts(
  texts: readonly string[],
  query: string,
  options: FindOptions,
  replacement: string,
): { texts: string[]; count: number } {
  const expression = matchExpression(query, options);
  let count = 0;
  if (!expression) return { texts: [...texts], count };
  const replaced = texts.map((text) =>
    text.replace(expression, () => {
      count++;
      return replacement;
    }),
  );
  return { texts: replaced, count };
}
