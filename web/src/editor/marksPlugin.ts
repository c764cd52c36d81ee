/**
 * Fountain's presentation marks on screen: emphasis shows in its style with the stars and
 * underscores faint, notes and boneyard faint, and centred lines, page breaks, sections and
 * synopses each get a class on their block. The marks stay in the text; the engine reads
 * them, exactly as it does for the printed page.
 *
 * A change re-reads only the elements it made or touched, unless the script has a note or
 * boneyard that could run on from one element into the next.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import {
  MARK_BOLD,
  MARK_HIDDEN,
  MARK_ITALIC,
  MARK_SIGN,
  MARK_UNDERLINE,
  presentationMarks,
  type ElementMarks,
} from '../engine';
import type { ElementType } from '../engine/types';
import { textOnlyChanges } from './textOnly';
import { changedBlocks } from './changedBlocks';

interface MarksState {
  decorations: DecorationSet;
  /** Some element opens a note or boneyard, which may reach into the ones after it. */
  runsOn: boolean;
}

export const marksKey = new PluginKey<MarksState>('presentationMarks');

export const presentationMarkDecorations = (state: EditorState) =>
  marksKey.getState(state)?.decorations;

/** Characters every mark is made of: a text without any is not sent to the engine. */
const MAY_HOLD_MARKS = /[*_\\[/#=>]/;
const opensRun = (text: string) => text.includes('/*') || text.includes('[[');

const ROLE_CLASS: Record<ElementMarks['role'], string | null> = {
  text: null,
  centred: 'fm-centred',
  pageBreak: 'fm-page-break',
  hidden: 'fm-unprinted',
  section: 'fm-section',
};

function spanClass(code: number): string {
  if (code & MARK_HIDDEN) return 'fm-hidden';
  if (code & MARK_SIGN) return 'fm-sign';
  const names: string[] = [];
  if (code & MARK_ITALIC) names.push('fm-italic');
  if (code & MARK_BOLD) names.push('fm-bold');
  if (code & MARK_UNDERLINE) names.push('fm-underline');
  return names.join(' ');
}

function decorate(
  out: Decoration[],
  marks: ElementMarks | null | undefined,
  node: PmNode,
  offset: number,
) {
  if (!marks) return;
  const role = ROLE_CLASS[marks.role];
  if (role) out.push(Decoration.node(offset, offset + node.nodeSize, { class: role }));
  for (const [from, to, code] of marks.spans) {
    out.push(Decoration.inline(offset + 1 + from, offset + 1 + to, { class: spanClass(code) }));
  }
}

const asElement = (node: PmNode) => ({
  type: node.type.name as ElementType,
  text: node.textContent,
  lang: null,
});

function readAll(doc: PmNode): MarksState {
  let runsOn = false;
  const candidates: { element: ReturnType<typeof asElement>; node: PmNode; offset: number }[] = [];
  const all: ReturnType<typeof asElement>[] = [];
  doc.forEach((node, offset) => {
    const element = asElement(node);
    runsOn ||= opensRun(element.text);
    all.push(element);
    if (MAY_HOLD_MARKS.test(element.text)) candidates.push({ element, node, offset });
  });
  if (candidates.length === 0) return { decorations: DecorationSet.empty, runsOn: false };
  const decorations: Decoration[] = [];
  if (runsOn) {
    // A note or boneyard may hide elements without a mark of their own: all are read.
    const marks = presentationMarks(all);
    doc.forEach((node, offset, index) => decorate(decorations, marks[index], node, offset));
  } else {
    // Otherwise each element reads alone, so only those that may hold marks are sent.
    const marks = presentationMarks(candidates.map((c) => c.element));
    candidates.forEach((c, i) => decorate(decorations, marks[i], c.node, c.offset));
  }
  return { decorations: DecorationSet.create(doc, decorations), runsOn };
}

/** Reads the blocks [from, to) again, each alone, in place of what `set` had for them. */
function reread(doc: PmNode, set: DecorationSet, from: number, to: number): MarksState | null {
  let start = 0;
  for (let i = 0; i < from; i++) start += doc.child(i).nodeSize;
  const candidates: { element: ReturnType<typeof asElement>; node: PmNode; offset: number }[] = [];
  let end = start;
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    const element = asElement(node);
    if (opensRun(element.text)) return null;
    if (MAY_HOLD_MARKS.test(element.text)) candidates.push({ element, node, offset: end });
    end += node.nodeSize;
  }
  set = set.remove(set.find(start, end).filter((d) => d.from >= start && d.to <= end));
  if (candidates.length > 0) {
    const marks = presentationMarks(candidates.map((c) => c.element));
    const added: Decoration[] = [];
    candidates.forEach((c, i) => decorate(added, marks[i], c.node, c.offset));
    set = set.add(doc, added);
  }
  return { decorations: set, runsOn: false };
}

function update(tr: Transaction, old: MarksState): MarksState {
  if (old.runsOn) return readAll(tr.doc);
  const touched = textOnlyChanges(tr);
  if (!touched) {
    // Elements added, removed, split or joined: only the blocks that are new are read.
    const { from, to } = changedBlocks(tr.before, tr.doc);
    return reread(tr.doc, old.decorations.map(tr.mapping, tr.doc), from, to) ?? readAll(tr.doc);
  }
  let set = old.decorations.map(tr.mapping, tr.doc);
  for (const pos of touched) {
    const $pos = tr.doc.resolve(pos);
    if ($pos.depth < 1) return readAll(tr.doc);
    const node = $pos.node(1);
    const start = $pos.before(1);
    const element = asElement(node);
    if (opensRun(element.text)) return readAll(tr.doc);
    const end = start + node.nodeSize;
    set = set.remove(set.find(start, end).filter((d) => d.from >= start && d.to <= end));
    if (MAY_HOLD_MARKS.test(element.text)) {
      const added: Decoration[] = [];
      decorate(added, presentationMarks([element])[0], node, start);
      set = set.add(tr.doc, added);
    }
  }
  return { decorations: set, runsOn: false };
}

export function marksPlugin(): Plugin<MarksState> {
  return new Plugin<MarksState>({
    key: marksKey,
    state: {
      init: (_config, state) => readAll(state.doc),
      apply: (tr, old) => (tr.docChanged ? update(tr, old) : old),
    },
  });
}
