/**
 * The element flow: Enter starts the element that normally follows, Tab and Shift-Tab cycle
 * the type, Mod-digit sets it, Mod-Shift-d marks a speech for dual dialogue, and Backspace /
 * Delete at an element's edge join or drop elements without changing the survivor's type.
 */
import { baseKeymap, chainCommands } from 'prosemirror-commands';
import { closeHistory, redo, undo } from 'prosemirror-history';
import { keymap } from 'prosemirror-keymap';
import type { NodeType } from 'prosemirror-model';
import {
  TextSelection,
  type Command,
  type EditorState,
  type Plugin,
  type Transaction,
} from 'prosemirror-state';
import { newElementId, speechBlockCue } from '../engine';
import { ELEMENT_TYPES, NEXT_TYPE, TAB_CYCLE, type ElementType } from '../engine/types';
import { elementOfNode, isElementNode, type ElementAttrs } from './schema';
import { justFinishedWord } from './translit';

const kBoundary = 'fennel.elementBoundary';

/**
 * A change at an element boundary (a new element, a type change, a paste) is an undo step of
 * its own: steady typing never leaves the grouping delay, so without this one undo would take
 * back everything typed since the last pause. The editor closes the step after it as well.
 */
export function markBoundary(tr: Transaction, before?: EditorState): Transaction {
  // The word Enter or Tab finished a moment ago opened the step this change belongs to.
  if (before && justFinishedWord(before)) return tr.setMeta(kBoundary, true);
  return closeHistory(tr).setMeta(kBoundary, true);
}

export const isBoundary = (tr: Transaction): boolean => tr.getMeta(kBoundary) === true;

/** Redo's keys are the writer's, whether or not there is anything to redo. */
export const redoKey: Command = (state, dispatch) => {
  redo(state, dispatch);
  return true;
};

/** The current element: the block holding the start of the selection. */
export function currentElement(state: EditorState) {
  const $from = state.selection.$from;
  if ($from.depth < 1) return null;
  const node = $from.node(1);
  if (!isElementNode(node)) return null;
  return { node, index: $from.index(0), pos: $from.before(1) };
}

export const nextElement: Command = (state, dispatch) => {
  const current = currentElement(state);
  if (!current) return false;
  const type = current.node.type.name as ElementType;
  const lang = (current.node.attrs as ElementAttrs).lang;
  if (dispatch) {
    const tr = state.tr;
    if (!state.selection.empty) tr.deleteSelection();
    // The new element's id comes with it: left to the id upkeep it would take a second change.
    const attrs: ElementAttrs = {
      lang,
      dual: false,
      id: newElementId(),
      number: null,
      revision: null,
      deletedBefore: null,
    };
    tr.split(tr.selection.from, 1, [{ type: state.schema.nodes[NEXT_TYPE[type]]!, attrs }]);
    dispatch(markBoundary(tr, state).scrollIntoView());
  }
  return true;
};

export function cycledType(type: ElementType, step: 1 | -1): ElementType {
  const at = TAB_CYCLE.indexOf(type);
  if (at < 0) return 'action';
  return TAB_CYCLE[(at + step + TAB_CYCLE.length) % TAB_CYCLE.length]!;
}

/**
 * Every block the selection touches becomes `type`, with the attributes of the block where
 * the selection starts; the id upkeep then gives the copies their own ids.
 */
export function setType(type: ElementType): Command {
  return (state, dispatch) => {
    const current = currentElement(state);
    if (!current) return false;
    const target: NodeType = state.schema.nodes[type]!;
    const attrs = current.node.attrs as ElementAttrs;
    const tr = state.tr;
    const { from, to } = state.selection;
    state.doc.nodesBetween(from, to, (node, pos) => {
      if (!isElementNode(node)) return true;
      const same =
        node.type === target &&
        node.attrs.lang === attrs.lang &&
        node.attrs.dual === attrs.dual &&
        node.attrs.id === attrs.id;
      // Each block keeps its own revision marks; the revision plug-in marks what changed.
      const marks = { revision: node.attrs.revision, deletedBefore: node.attrs.deletedBefore };
      if (!same) tr.setNodeMarkup(pos, target, { ...attrs, ...marks });
      return false;
    });
    if (!tr.docChanged) return false;
    dispatch?.(markBoundary(tr, state).scrollIntoView());
    return true;
  };
}

export function cycle(step: 1 | -1): Command {
  return (state, dispatch, view) => {
    const current = currentElement(state);
    if (!current) return false;
    return setType(cycledType(current.node.type.name as ElementType, step))(state, dispatch, view);
  };
}

/** The position of the speech block cue of the current element, or null. */
export function cueOfSelection(state: EditorState): number | null {
  const current = currentElement(state);
  if (!current) return null;
  // The walk only looks backwards, so the blocks up to the current one are all it needs.
  const prefix = [];
  const positions: number[] = [];
  let pos = 0;
  for (let i = 0; i <= current.index; i++) {
    const node = state.doc.child(i);
    prefix.push(elementOfNode(node));
    positions.push(pos);
    pos += node.nodeSize;
  }
  const cue = speechBlockCue(prefix, current.index);
  return cue === null ? null : positions[cue]!;
}

export const toggleDual: Command = (state, dispatch) => {
  const cue = cueOfSelection(state);
  if (cue === null) return false;
  if (dispatch) {
    const node = state.doc.nodeAt(cue)!;
    dispatch(state.tr.setNodeAttribute(cue, 'dual', node.attrs.dual !== true));
  }
  return true;
};

/** Backspace at the very start of an element. */
export const backspaceAtStart: Command = (state, dispatch) => {
  const { $cursor } = state.selection as TextSelection;
  if (!$cursor || $cursor.depth !== 1 || $cursor.parentOffset !== 0) return false;
  const index = $cursor.index(0);
  if (index === 0) return false;
  if (dispatch) {
    const start = $cursor.before(1);
    const previous = state.doc.child(index - 1);
    const tr = state.tr;
    if (previous.content.size === 0) {
      tr.delete(start - previous.nodeSize, start);
    } else {
      // Deleting the boundary keeps the previous block's type and attributes.
      tr.delete(start - 1, start + 1);
    }
    dispatch(tr.scrollIntoView());
  }
  return true;
};

/** Delete at the very end of an element. */
export const deleteAtEnd: Command = (state, dispatch) => {
  const { $cursor } = state.selection as TextSelection;
  if (!$cursor || $cursor.depth !== 1) return false;
  if ($cursor.parentOffset !== $cursor.parent.content.size) return false;
  const index = $cursor.index(0);
  if (index >= state.doc.childCount - 1) return false;
  if (dispatch) {
    const start = $cursor.before(1);
    const end = $cursor.after(1);
    const tr = state.tr;
    if ($cursor.parent.content.size === 0) {
      tr.delete(start, end);
      tr.setSelection(TextSelection.create(tr.doc, start + 1));
    } else {
      tr.delete(end - 1, end + 1);
    }
    dispatch(tr.scrollIntoView());
  }
  return true;
};

/** The element key map: Enter, Tab, Shift-Tab, Mod-digit, Mod-Alt-digit, dual, undo, redo. */
export function elementKeymap(): Plugin {
  const bindings: Record<string, Command> = {
    Enter: nextElement,
    Tab: cycle(1),
    'Shift-Tab': cycle(-1),
    'Mod-Shift-d': toggleDual,
    'Mod-Shift-D': toggleDual,
    'Mod-z': undo,
    'Shift-Mod-z': redoKey,
    'Shift-Mod-Z': redoKey,
    'Mod-y': redoKey,
  };
  ELEMENT_TYPES.forEach((type, i) => {
    bindings[`Mod-${i + 1}`] = setType(type);
    bindings[`Mod-Alt-${i + 1}`] = setType(type);
  });
  return keymap(bindings);
}

/** The kit's ordinary keys, with the element-edge rules in front of its joins. */
export function baseKeys(): Plugin {
  return keymap({
    ...baseKeymap,
    Backspace: chainCommands(backspaceAtStart, baseKeymap.Backspace!),
    Delete: chainCommands(deleteAtEnd, baseKeymap.Delete!),
    'Mod-Delete': chainCommands(deleteAtEnd, baseKeymap['Mod-Delete']!),
    'Mod-Backspace': chainCommands(backspaceAtStart, baseKeymap['Mod-Backspace']!),
  });
}
