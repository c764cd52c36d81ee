/**
 * Revision mode and the revision bars. While a set is current, every element the writer
 * inserts or changes takes that set's mark. The mark is appended to the change's own
 * transaction, so the history keeps them in one step and undo takes the mark back with the
 * change that made it.
 *
 * Typing inside an element marks that element (once: an element already marked costs a
 * comparison per keystroke). Any other change — elements split, joined, pasted, retyped or
 * deleted — hands the run of blocks it replaced, old and new, to the engine, which decides
 * what in it was inserted, changed or deleted; the blocks outside the run are the same nodes.
 *
 * A marked element shows a bar in the right margin in its set's colour, named by its set.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { isHistoryTransaction } from 'prosemirror-history';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { markChanges } from '../engine';
import type { RevisionSet } from '../engine/types';
import { changedBlocks } from './changedBlocks';
import { elementOfNode } from './schema';
import { textOnlyChanges } from './textOnly';

interface RevisionsState {
  /** The set that marks the writer's changes; null outside revision mode. */
  current: number | null;
  sets: readonly RevisionSet[];
  decorations: DecorationSet;
}

/** What the screen tells the editor about the script's sets. */
export interface RevisionMode {
  sets: readonly RevisionSet[];
  current: number | null;
}

export const revisionsKey = new PluginKey<RevisionsState>('revisions');

/**
 * Marks a change that sets revision marks itself (a comparison, clearing them) or only
 * writes engine facts on the elements (locked numbers): revision mode leaves it alone.
 */
export const kNoRevisionMark = 'no-revision-mark';

export const revisionBarDecorations = (state: EditorState) =>
  revisionsKey.getState(state)?.decorations;

/** The set whose revision deleted the script's last elements, or null. */
export function deletedAtEnd(doc: PmNode): number | null {
  const set: unknown = doc.attrs.deletedAtEnd;
  return typeof set === 'number' ? set : null;
}

/** Sets or clears the document's mark of a deletion at its end. */
export function setDeletedAtEnd(tr: Transaction, set: number | null): Transaction {
  return deletedAtEnd(tr.doc) === set ? tr : tr.setDocAttribute('deletedAtEnd', set);
}

/** The set marking the writer's changes in this state, or null. */
export function currentRevision(state: EditorState): number | null {
  return revisionsKey.getState(state)?.current ?? null;
}

/** A state-only change that tells the editor the script's sets and the current one. */
export function setRevisionMode(state: EditorState, mode: RevisionMode): Transaction {
  return state.tr.setMeta(revisionsKey, mode).setMeta('addToHistory', false);
}

/** A marked element's bar; a deletion just before an element is a short tick on its first line. */
function bar(set: RevisionSet | undefined, id: number, cut: boolean): HTMLElement {
  const mark = document.createElement('span');
  mark.className = cut ? 'revision-cut' : 'revision-bar';
  mark.contentEditable = 'false';
  mark.setAttribute('aria-hidden', 'true');
  mark.dataset.revision = String(id);
  if (set) {
    mark.title = cut ? `${set.name}: deleted here` : set.name;
    mark.style.setProperty('--revision-colour', set.color);
  }
  return mark;
}

function barsOf(
  doc: PmNode,
  sets: readonly RevisionSet[],
  from: number,
  to: number,
  pos: number,
): Decoration[] {
  const decorations: Decoration[] = [];
  for (let index = from; index < to; index++) {
    const node = doc.child(index);
    const marked: unknown = node.attrs.revision;
    const deleted: unknown = node.attrs.deletedBefore;
    const id = typeof marked === 'number' ? marked : typeof deleted === 'number' ? deleted : null;
    if (id !== null) {
      const set = sets.find((s) => s.id === id);
      const cut = typeof marked !== 'number';
      decorations.push(
        Decoration.widget(pos + 1, () => bar(set, id, cut), {
          side: -1,
          ignoreSelection: true,
          key: `${cut ? 'cut' : 'bar'}-${id}-${set?.name ?? ''}-${set?.color ?? ''}`,
        }),
      );
    }
    pos += node.nodeSize;
  }
  return decorations;
}

function drawBars(doc: PmNode, sets: readonly RevisionSet[]): DecorationSet {
  const decorations = barsOf(doc, sets, 0, doc.childCount, 0);
  return decorations.length === 0 ? DecorationSet.empty : DecorationSet.create(doc, decorations);
}

/** The bars after a change: only the blocks of the run it replaced are looked at again. */
function redrawBars(tr: Transaction, old: RevisionsState): DecorationSet {
  const { from, to } = changedBlocks(tr.before, tr.doc);
  let start = 0;
  for (let i = 0; i < from; i++) start += tr.doc.child(i).nodeSize;
  let end = start;
  for (let i = from; i < to; i++) end += tr.doc.child(i).nodeSize;
  let set = old.decorations.map(tr.mapping, tr.doc);
  set = set.remove(set.find(start, end).filter((d) => d.from >= start && d.to <= end));
  return set.add(tr.doc, barsOf(tr.doc, old.sets, from, to, start));
}

/**
 * Whether the writer made this change (rather than the history, the opening of a script, a
 * command that takes the engine's answer, or a plug-in following up on another change).
 */
export function writersChange(tr: Transaction): boolean {
  return (
    tr.docChanged &&
    tr.getMeta('appendedTransaction') === undefined &&
    !isHistoryTransaction(tr) &&
    tr.getMeta('addToHistory') !== false &&
    tr.getMeta(kNoRevisionMark) !== true &&
    tr.getMeta(revisionsKey) === undefined
  );
}

/** Puts `revision` and `deletedBefore` of the engine's answer on the blocks that differ. */
function putMarks(
  tr: Transaction,
  doc: PmNode,
  from: number,
  marks: readonly { revision?: number; deletedBefore?: number }[],
): void {
  let pos = 0;
  for (let i = 0; i < from; i++) pos += doc.child(i).nodeSize;
  marks.forEach((mark, k) => {
    const node = doc.child(from + k);
    const revision = mark.revision ?? null;
    const deletedBefore = mark.deletedBefore ?? null;
    if (node.attrs.revision !== revision || node.attrs.deletedBefore !== deletedBefore) {
      tr.setNodeMarkup(pos, null, { ...node.attrs, revision, deletedBefore });
    }
    pos += node.nodeSize;
  });
}

/** The transaction marking what the writer's transactions changed, or null when nothing needs it. */
function markWritersChanges(
  transactions: readonly Transaction[],
  before: EditorState,
  state: EditorState,
  set: number,
): Transaction | null {
  if (!transactions.some(writersChange)) return null;
  const doc = state.doc;
  const tr = state.tr;
  const texts = transactions.every((t) => !t.docChanged || textOnlyChanges(t) !== null);
  if (texts) {
    // Typing: the elements typed in are the changed ones.
    const seen = new Set<number>();
    for (const t of transactions) {
      if (!t.docChanged) continue;
      const later = transactions.slice(transactions.indexOf(t) + 1);
      for (let pos of textOnlyChanges(t)!) {
        for (const next of later) pos = next.mapping.map(pos);
        const $pos = doc.resolve(Math.min(pos, doc.content.size));
        if ($pos.depth < 1) continue;
        const start = $pos.before(1);
        if (seen.has(start)) continue;
        seen.add(start);
        const node = $pos.node(1);
        if (node.attrs.revision !== set) tr.setNodeAttribute(start, 'revision', set);
      }
    }
  } else {
    // The run the change replaced, with the block after it, on which a deletion at the
    // run's end leaves its mark.
    // run's end leaves its mark. A run that ends the script leaves it on the document.
    const { from, oldTo, to } = changedBlocks(before.doc, doc);
    const next = to < doc.childCount ? 1 : 0;
    const old: ReturnType<typeof elementOfNode>[] = [];
    for (let i = from; i < oldTo + next; i++) old.push(elementOfNode(before.doc.child(i)));
    const now: ReturnType<typeof elementOfNode>[] = [];
    for (let i = from; i < to + next; i++) now.push(elementOfNode(doc.child(i)));
    if (old.length === 0 && now.length === 0) return null;
    const marked = markChanges(old, now, set);
    putMarks(tr, doc, from, marked.elements);
    if (marked.deletedAtEnd !== null) setDeletedAtEnd(tr, marked.deletedAtEnd);
  }
  if (!tr.docChanged) return null;
  return tr.setMeta(kNoRevisionMark, true);
}

export function revisionsPlugin(): Plugin<RevisionsState> {
  return new Plugin<RevisionsState>({
    key: revisionsKey,
    state: {
      init: (_config, state) => ({
        current: null,
        sets: [],
        decorations: drawBars(state.doc, []),
      }),
      apply(tr, old) {
        const mode = tr.getMeta(revisionsKey) as RevisionMode | undefined;
        if (mode) {
          const redraw = mode.sets !== old.sets;
          return {
            current: mode.current,
            sets: mode.sets,
            decorations: redraw ? drawBars(tr.doc, mode.sets) : old.decorations,
          };
        }
        if (!tr.docChanged) return old;
        // Typing carries the bars along; a mark set or taken away is a change of the block.
        if (textOnlyChanges(tr)) {
          return { ...old, decorations: old.decorations.map(tr.mapping, tr.doc) };
        }
        return { ...old, decorations: redrawBars(tr, old) };
      },
    },
    appendTransaction(transactions, before, state) {
      const set = currentRevision(state);
      if (set === null) return null;
      return markWritersChanges(transactions, before, state, set);
    },
  });
}
