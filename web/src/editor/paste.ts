/**
 * Paste: blocks copied from an element editor come back as whole elements; multi-line plain
 * text is classified by the Fountain reader; anything else is typed into the current element.
 */
import { Fragment, type Node as PmNode, type Slice } from 'prosemirror-model';
import { TextSelection, type EditorState, type Transaction } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import { newElementId, readFountainFile } from '../engine';
import type { Element, ElementType } from '../engine/types';
import { isElementNode, nodeOfElement, type ElementAttrs } from './schema';
import { currentElement, markBoundary } from './keys';

/** The kit marks its own clipboard HTML; the element attribute says it came from this editor. */
export function isEditorBlockHtml(html: string): boolean {
  return html.includes('data-pm-slice') && html.includes('data-element');
}

/** Blocks of a pasted editor slice, each with the current language when it carries none. */
export function blocksOfSlice(slice: Slice, lang: string | null): PmNode[] {
  const blocks: PmNode[] = [];
  slice.content.forEach((node) => {
    if (!isElementNode(node)) return;
    const attrs = node.attrs as ElementAttrs;
    const fresh = { id: null, revision: null, deletedBefore: null };
    blocks.push(node.type.create({ ...attrs, ...fresh, lang: attrs.lang ?? lang }, node.content));
  });
  return blocks;
}

/**
 * Plain text as elements, or null when it should be pasted as ordinary text: empty, one
 * line, nothing the reader finds, or a single action.
 */
export function classifyPlainText(
  text: string,
  currentType: ElementType,
  currentLang: string | null,
): Element[] | null {
  const trimmed = text.trim();
  if (trimmed === '' || !/[\r\n]/.test(trimmed)) return null;
  const read = readFountainFile(text).elements;
  const allAction = read.every((element) => element.type === 'action');
  // Prose keeps one element per line, as it was laid out; the reader joins consecutive lines
  // of action into one paragraph, which only a script's own paragraphs keep.
  const elements = allAction
    ? read.flatMap((element) =>
        element.text
          .split(/\r\n|\r|\n/)
          .filter((line) => line.trim() !== '')
          .map((line) => ({ ...element, text: line })),
      )
    : read;
  if (elements.length === 0) return null;
  if (allAction && elements.length === 1) return null;
  return elements.map((element) => {
    const pasted: Element = {
      type: allAction ? currentType : element.type,
      text: element.text,
      lang: element.lang ?? currentLang,
    };
    if (element.dual === true) pasted.dual = true;
    return pasted;
  });
}

/**
 * Replaces the selection by whole elements: an empty current element gives way to them, at
 * the very start of an element they go before it, and elsewhere the element is split at the
 * cursor and they go in between.
 */
export function insertElements(state: EditorState, blocks: readonly PmNode[]): Transaction {
  const tr = state.tr;
  if (!state.selection.empty) tr.deleteSelection();
  const $from = tr.selection.$from;
  const fragment = Fragment.fromArray([...blocks]);
  let end: number;
  if ($from.depth < 1) {
    tr.insert($from.pos, fragment);
    end = $from.pos + fragment.size;
  } else if ($from.parent.content.size === 0) {
    const start = $from.before(1);
    tr.replaceWith(start, $from.after(1), fragment);
    end = start + fragment.size;
  } else if ($from.parentOffset === 0) {
    const start = $from.before(1);
    tr.insert(start, fragment);
    end = start + fragment.size;
  } else if ($from.parentOffset === $from.parent.content.size) {
    const after = $from.after(1);
    tr.insert(after, fragment);
    end = after + fragment.size;
  } else {
    // After the split the boundary between the two halves sits one past the cursor. The
    // second half comes with an id of its own: left to the id upkeep, it would take a second
    // change, which every plug-in and the undo history would go through again.
    const second = {
      type: $from.parent.type,
      attrs: { ...$from.parent.attrs, id: newElementId() },
    };
    tr.split($from.pos, 1, [second]);
    const between = $from.pos + 1;
    tr.insert(between, fragment);
    end = between + fragment.size;
  }
  tr.setSelection(TextSelection.near(tr.doc.resolve(end - 1), -1));
  return tr.scrollIntoView();
}

/** Text for ordinary paste: an element holds no line breaks. */
const oneLine = (text: string) => text.replace(/^[\r\n]+|[\r\n]+$/g, '').replace(/\r\n?|\n/g, ' ');

export function handlePaste(view: EditorView, event: ClipboardEvent, slice: Slice): boolean {
  const state = view.state;
  const current = currentElement(state);
  if (!current) return false;
  const type = current.node.type.name as ElementType;
  const lang = (current.node.attrs as ElementAttrs).lang;
  const html = event.clipboardData?.getData('text/html') ?? '';
  const plain = event.clipboardData?.getData('text/plain') ?? '';

  let blocks: PmNode[] | null = null;
  if (html !== '' && isEditorBlockHtml(html)) {
    const found = blocksOfSlice(slice, lang);
    if (found.length >= 2) blocks = found;
  } else {
    const elements = classifyPlainText(plain, type, lang);
    if (elements) blocks = elements.map((element) => nodeOfElement(state.schema, element));
  }
  if (blocks) {
    // Each pasted element comes with its own id, which the id upkeep would otherwise give it
    // one block at a time in a second change.
    blocks = blocks.map((block) =>
      block.type.create({ ...block.attrs, id: newElementId() }, block.content),
    );
    view.dispatch(markBoundary(insertElements(state, blocks)));
    return true;
  }
  const text = oneLine(
    plain !== '' ? plain : slice.content.textBetween(0, slice.content.size, ' '),
  );
  if (text === '') return true;
  view.dispatch(markBoundary(state.tr.insertText(text)).scrollIntoView());
  return true;
}
