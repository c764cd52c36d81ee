/**
 * The element editor: a ProseMirror view over the element schema with the plug-ins and key
 * maps in their fixed order, reporting its element list and current element after every
 * change. One instance edits the script, another the pad; the screen keeps the handle.
 */
import { closeHistory, history, redo, undo } from 'prosemirror-history';
import { DOMSerializer, type Node as PmNode } from 'prosemirror-model';
import { EditorState, Plugin, Selection, TextSelection, type Command } from 'prosemirror-state';
import { keymap } from 'prosemirror-keymap';
import { Mapping } from 'prosemirror-transform';
import { EditorView, type DecorationSet, type NodeViewConstructor } from 'prosemirror-view';
import { isEscapeHandled, markEscapeHandled } from '../host/escape';
import { withUniqueIds } from '../engine';
import { ELEMENT_TYPES, type Element, type ElementType, type InputMode } from '../engine/types';
import { isOpeningSlice, kOpeningSlice } from './openingSlice';
import { dualPlugin } from './dualPlugin';
import { drawnDecorations } from './drawnDecorations';
import * as find from './find';
import { idsPlugin } from './ids';
import {
  baseKeys,
  cueOfSelection,
  currentElement,
  elementKeymap,
  isBoundary,
  setType,
  toggleDual,
} from './keys';
import {
  pageMarksKey,
  pageMarksPlugin,
  sceneNumbersPlugin,
  setExactBreaks,
  setNumbersLocked,
  type PageBreak,
} from './pageMarks';
import { currentLanguage, setLanguage } from './language';
import { marksPlugin, presentationMarkDecorations } from './marksPlugin';
import { changedBlocks } from './changedBlocks';
import { kJoinedAttribute, markJoined } from './joined';
import { handlePaste } from './paste';
import { replaceDiffering } from './adopt';
import { lockedScenesPlugin } from './lockedScenes';
import {
  deletedAtEnd,
  kNoRevisionMark,
  revisionBarDecorations,
  revisionsPlugin,
  setDeletedAtEnd,
  setRevisionMode,
  type RevisionMode,
} from './revisionsPlugin';
import { placeholderDecorations, placeholderPlugin } from './placeholder';
import { blockIndex, blockStart, isWindowAttribute, RenderWindow } from './renderWindow';
import {
  docFromElements,
  editorSchema,
  elementCache,
  elementsAfter,
  elementsFromDoc,
  nodeOfElement,
} from './schema';
import {
  finishPendingWord,
  inputModeOf,
  setInputMode,
  setNativeDigits,
  translitPlugin,
} from './translit';
import {
  recheckSpelling,
  spellingDecorations,
  spellingPlugin,
  type SpellingContext,
} from './spelling';

export const kHistoryDepth = 100;
export const kHistoryGroupMs = 500;

export type SuggestionKey = 'Enter' | 'Tab' | 'ArrowDown' | 'ArrowUp' | 'Escape';
export type { InputMode } from '../engine/types';
export type HostKind = 'script' | 'pad';

export interface CurrentElement {
  type: ElementType | null;
  text: string;
  index: number;
}

export type ChangeCallback = (
  elements: Element[],
  type: ElementType | null,
  text: string,
  index: number,
) => void;

/** Called in their latest form on every use, so the screen may pass fresh closures. */
export interface EditorCallbacks {
  onChange?: ChangeCallback;
  /** A long script opens in slices: how many of its elements are on the page so far. */
  onOpening?: (shown: number, total: number) => void;
  suggestionKey?: (key: SuggestionKey) => boolean;
  typewriter?: () => boolean;
  /** What spelling needs from the screen; absent or null, no word is marked. */
  spelling?: () => SpellingContext | null;
  /** The mark of a deletion at the script's end was set, taken back or cleared. */
  onDeletedAtEnd?: (set: number | null) => void;
}

export interface ElementEditorOptions {
  initial: readonly Element[];
  callbacks: () => EditorCallbacks;
  pageMarks?: boolean;
  inputMode?: InputMode;
  /** Digits typed in a word become the script's digits. */
  nativeDigits?: boolean;
}

export const hostClass = (kind: HostKind) =>
  kind === 'script' ? 'editor-host' : 'pad-editor-host';

/** A block brought to the top keeps this much of the area above it, the smaller of the two. */
const kTopRoomShare = 0.12;
const kTopRoomMaxPx = 72;

/**
 * A script longer than twice this opens with this many elements drawn — the first pages — and
 * the rest added a slice at a time in tasks of their own, so the page is shown, and can be
 * typed into, while a long script is still being drawn.
 */
export const kFirstSlice = 60;
const kSlice = 50;
/** When the page is not painted, the slices begin this long after the first page is drawn. */
const kHiddenFirstSliceMs = 200;

/** Within this many pixels of the middle the caret is considered centred. */
const kTypewriterSlackPx = 2;

export class ElementEditor {
  readonly view: EditorView;
  private readonly callbacks: () => EditorCallbacks;
  private readonly cache = elementCache;
  private list: Element[];
  /** The elements of the document, without those still to be drawn. */
  private drawnList: Element[];
  /** The elements of a script being opened that are still to be drawn, in order. */
  private pending: Element[] = [];
  private opening: ReturnType<typeof setTimeout> | undefined;
  private openingFrame = 0;
  private destroyed = false;
  private window: RenderWindow | null;
  /** The element that scrolls the page, when the editor is mounted in one. */
  private readonly area: HTMLElement | null;
  /** The last change was an element boundary, so the next one starts an undo step. */
  private afterBoundary = false;

  constructor(mount: HTMLElement, options: ElementEditorOptions) {
    this.callbacks = options.callbacks;
    const schema = editorSchema();
    // A script the engine has read comes with its ids made unique already: only a list that
    // lacks or repeats one crosses to the engine to have them given.
    const elements = idsDistinct(options.initial)
      ? options.initial
      : withUniqueIds(options.initial);
    // Only the blocks of the first pages are built now: the rest are built slice by slice as
    // they are drawn, so the first page does not wait for the whole script's blocks.
    const opening = elements.length > 2 * kFirstSlice;
    const doc = docFromElements(schema, opening ? elements.slice(0, kFirstSlice) : elements);
    this.pending = opening ? elements.slice(kFirstSlice) : [];
    const plugins: Plugin[] = [];
    if (options.pageMarks !== false) plugins.push(pageMarksPlugin(), sceneNumbersPlugin());
    plugins.push(
      dualPlugin(),
      marksPlugin(),
      translitPlugin(options.inputMode ?? 'off', options.nativeDigits ?? false),
      lockedScenesPlugin(),
      revisionsPlugin(),
      idsPlugin(),
      find.findPlugin(),
      history({ depth: kHistoryDepth, newGroupDelay: kHistoryGroupMs }),
      placeholderPlugin(),
      spellingPlugin(() => this.callbacks().spelling?.() ?? null),
      this.suggestionKeys(),
      finishPendingWord(),
      elementKeymap(),
      // Before the base keys, whose select-all takes only what is drawn.
      documentEnds(() => this.drawEverything()),
      baseKeys(),
      drawnDecorations(
        [
          presentationMarkDecorations,
          find.findDecorations,
          placeholderDecorations,
          revisionBarDecorations,
          spellingDecorations,
        ],
        () => this.window?.shown() ?? null,
      ),
    );
    this.drawnList = elementsFromDoc(doc, this.cache);
    this.list = this.withPending(this.drawnList);
    // Assigned before the view draws its first state, which goes through `apply` already.
    this.window = null;
    this.area = null;
    this.view = new EditorView(
      { mount },
      {
        state: EditorState.create({ doc, plugins }),
        attributes: { class: 'script-page', spellcheck: 'false' },
        dispatchTransaction: (tr) => this.apply(tr),
        handlePaste,
        nodeViews: blockViews(),
        handleScrollToSelection: (view) => this.typewriterScroll(view),
        handleKeyPress: typeCharacter,
        handleDOMEvents: {
          beforeinput: (view, event) => {
            const input = (event as InputEvent).inputType;
            const command = input === 'historyUndo' ? undo : input === 'historyRedo' ? redo : null;
            if (!command) return false;
            event.preventDefault();
            command(view.state, view.dispatch);
            return true;
          },
        },
      },
    );
    this.area = mount.closest<HTMLElement>('.editor-host, .pad-editor-host');
    // A script being opened has its first page shown before the window is set up over it,
    // which takes a good part of a frame: the first slice sets it up.
    if (this.pending.length === 0) this.startWindow();
    markJoined(this.view.dom, doc, 0, doc.childCount);
    this.report();
    if (this.pending.length > 0) {
      this.callbacks().onOpening?.(doc.childCount, doc.childCount + this.pending.length);
      // The first page is painted before the slices begin; a page not being painted (a
      // hidden tab) begins them a moment later all the same.
      if (typeof requestAnimationFrame === 'function') {
        this.openingFrame = requestAnimationFrame(() => this.openNextSlice());
        this.opening = setTimeout(() => this.openNextSlice(), kHiddenFirstSliceMs);
      } else {
        this.openNextSlice();
      }
    }
  }

  /** The element list as of the last change. */
  elements(): Element[] {
    return this.list;
  }

  current(): CurrentElement {
    const current = currentElement(this.view.state);
    if (!current) return { type: null, text: '', index: -1 };
    return {
      type: current.node.type.name as ElementType,
      text: current.node.textContent,
      index: current.index,
    };
  }

  run(command: Command): boolean {
    if (this.destroyed) return false;
    return command(this.view.state, this.view.dispatch, this.view);
  }

  setType = (type: ElementType) => this.run(setType(type));
  toggleDual = () => this.run(toggleDual);
  setLanguage = (lang: string | null) => this.run(setLanguage(lang));
  /** After a change of the spelling settings or of the script's own words. */
  recheckSpelling = () => {
    if (!this.destroyed) recheckSpelling(this.view);
  };
  undo = () => this.run(undo);
  redo = () => this.run(redo);

  findState = (): find.FindState => find.findState(this.view.state);
  setFind = (query: string, options: find.FindOptions) => {
    if (!this.destroyed) find.setQuery(this.view, query, options);
  };
  findStep = (by: 1 | -1) => {
    if (!this.destroyed) find.step(this.view, by);
  };
  replaceCurrent = (replacement: string) => {
    if (!this.destroyed) find.replaceCurrent(this.view, replacement);
  };
  /** Replaces every match of the query set on this editor; answers how many. */
  replaceAll = (replacement: string): number =>
    this.destroyed ? 0 : find.replaceAll(this.view, replacement);

  /** Null when the cursor is in no speech; otherwise whether its cue is marked dual. */
  dualState(): boolean | null {
    const cue = cueOfSelection(this.view.state);
    return cue === null ? null : this.view.state.doc.nodeAt(cue)?.attrs.dual === true;
  }

  /** The current element's language; undefined when the cursor is in no element. */
  language(): string | null | undefined {
    return currentLanguage(this.view.state);
  }

  get inputMode(): InputMode {
    return inputModeOf(this.view.state);
  }

  setInputMode(mode: InputMode): void {
    if (!this.destroyed) this.view.dispatch(setInputMode(this.view.state, mode));
  }

  setNativeDigits(on: boolean): void {
    if (!this.destroyed) this.view.dispatch(setNativeDigits(this.view.state, on));
  }

  focus(): void {
    if (!this.destroyed) this.view.focus();
  }

  /**
   * Puts the cursor at the start of the element at `index` and brings it into view near the
   * top of the scrolling area, where a writer reads on from it (the least scrolling would
   * leave a heading further down on the last line of the window).
   */
  moveToElement(index: number): void {
    const { doc } = this.view.state;
    if (this.destroyed || index < 0 || index >= doc.childCount) return;
    const pos = blockStart(doc, index);
    const tr = this.view.state.tr.setSelection(TextSelection.create(doc, pos + 1));
    this.view.dispatch(tr.scrollIntoView());
    if (!this.callbacks().typewriter?.()) this.scrollNearTop(pos);
    this.view.focus();
  }

  /** Replaces the current element's whole text in one change, the caret after it. */
  replaceCurrentText(text: string): void {
    const current = currentElement(this.view.state);
    if (this.destroyed || !current) return;
    const from = current.pos + 1;
    const tr = this.view.state.tr.insertText(text, from, from + current.node.content.size);
    tr.setSelection(TextSelection.create(tr.doc, from + text.length));
    this.view.dispatch(tr.scrollIntoView());
  }

  /**
   * The caret's box relative to the scrolling host's content (so it scrolls with the page),
   * or null when it cannot be measured.
   */
  caretBox(): { left: number; top: number; bottom: number } | null {
    const host = this.view.dom.parentElement;
    if (this.destroyed || !host) return null;
    try {
      const caret = this.view.coordsAtPos(this.view.state.selection.head);
      const box = host.getBoundingClientRect();
      if (caret.bottom === 0 && caret.top === 0 && caret.left === 0) return null;
      const dx = host.scrollLeft - box.left - host.clientLeft;
      const dy = host.scrollTop - box.top - host.clientTop;
      return { left: caret.left + dx, top: caret.top + dy, bottom: caret.bottom + dy };
    } catch {
      return null;
    }
  }

  /** Tells the editor the script's revision sets and the one that marks changes now. */
  setRevisionMode(mode: RevisionMode): void {
    if (!this.destroyed) this.view.dispatch(setRevisionMode(this.view.state, mode));
  }

  /** Tells the editor whether the script's scene numbers are locked. */
  setNumbersLocked(locked: boolean): void {
    if (!this.destroyed) this.view.dispatch(setNumbersLocked(this.view.state, locked));
  }

  /** The script's mark of a deletion at its end, as the screen found it saved: not undoable. */
  setDeletedAtEnd(set: number | null): void {
    if (this.destroyed) return;
    const tr = setDeletedAtEnd(this.view.state.tr, set);
    if (tr.docChanged) this.view.dispatch(tr.setMeta('addToHistory', false));
  }

  /**
   * Takes the engine's answer for the whole script — the same elements with other marks or
   * numbers, or with elements added or gone, and `endMark` when given — as one undoable change.
   * Revision mode leaves it as given. A change the screen keeps a state of its own for (a
   * lock) is not `undoable`, so undo cannot part the elements from that state.
   */
  adoptElements(elements: readonly Element[], undoable = true, endMark?: number | null): void {
    if (this.destroyed) return;
    this.drawEverything();
    const { state } = this.view;
    const tr = replaceDiffering(state.tr, state.doc, elements);
    if (endMark !== undefined) setDeletedAtEnd(tr, endMark);
    if (!tr.docChanged) return;
    if (!undoable) tr.setMeta('addToHistory', false);
    this.view.dispatch(tr.setMeta(kNoRevisionMark, true));
  }

  setExactBreaks(breaks: readonly PageBreak[]): void {
    if (!this.destroyed) this.view.dispatch(setExactBreaks(this.view.state, breaks));
  }

  destroy(): void {
    this.destroyed = true;
    clearTimeout(this.opening);
    cancelFrame(this.openingFrame);
    this.window?.destroy();
    this.view.destroy();
  }

  private apply(tr: Parameters<EditorView['dispatch']>[0]): void {
    if (this.destroyed) return;
    const slice = isOpeningSlice(tr);
    if (tr.docChanged && !slice) {
      if (this.afterBoundary && !isBoundary(tr)) closeHistory(tr);
      this.afterBoundary = isBoundary(tr);
    }
    const previous = this.view.state;
    const { state, transactions } = previous.applyTransaction(tr);
    const docChanged = transactions.some((t) => t.docChanged);
    if (this.window) {
      const mapping = new Mapping();
      for (const t of transactions) mapping.appendMapping(t.mapping);
      const back = mapping.invert();
      this.window.prepare(
        previous,
        state,
        (pos) => mapping.map(pos),
        (pos) => back.map(pos),
      );
    }
    const marksBefore = pageMarksKey.getState(previous)?.decorations;
    const marksAfter = pageMarksKey.getState(state)?.decorations;
    if (this.window && !docChanged && marksBefore !== marksAfter) {
      // A page mark takes a line of its own: the blocks that gained or lost one change height.
      // One that only changed its number keeps its height.
      const marked = (set: DecorationSet | undefined) =>
        new Set((set?.find() ?? []).map((mark) => blockIndex(state.doc, mark.from)));
      const had = marked(marksBefore);
      const has = marked(marksAfter);
      const blocks = new Set<number>();
      for (const block of had) if (!has.has(block)) blocks.add(block);
      for (const block of has) if (!had.has(block)) blocks.add(block);
      if (blocks.size > 0) this.window.forget(blocks);
    }
    this.view.updateState(state);
    const endMark = deletedAtEnd(state.doc);
    if (endMark !== deletedAtEnd(previous.doc)) this.callbacks().onDeletedAtEnd?.(endMark);
    if (docChanged) {
      // The blocks the change redrew, and the one after them, whose predecessor may be new.
      const { from, to } = changedBlocks(previous.doc, state.doc);
      markJoined(this.view.dom, state.doc, from, to + 1);
    }
    this.window?.drawn(docChanged);
    if (transactions.some((t) => t.scrolledIntoView) && !this.view.hasFocus()) {
      this.revealSelection();
    }
    if (docChanged) {
      this.drawnList = elementsAfter(previous.doc, this.drawnList, state.doc, this.cache);
      // A slice of the script being opened leaves the whole list as it was.
      if (slice && transactions.length === 1) return;
      this.list = this.withPending(this.drawnList);
    }
    if (docChanged || transactions.some((t) => t.selectionSet)) this.report();
  }

  private startWindow(): void {
    if (this.window || !this.area || this.destroyed) return;
    this.window = new RenderWindow(this.view, this.area, () =>
      this.view.updateState(this.view.state),
    );
  }

  /** Draws the rest of a script being opened at once, so a change can reach all of it. */
  private drawEverything(): void {
    if (this.pending.length === 0) return;
    clearTimeout(this.opening);
    cancelFrame(this.openingFrame);
    this.startWindow();
    const rest = this.blocksOf(this.pending);
    this.pending = [];
    const { state } = this.view;
    this.view.dispatch(
      state.tr
        .insert(state.doc.content.size, rest)
        .setMeta(kOpeningSlice, true)
        .setMeta('addToHistory', false),
    );
    const count = this.view.state.doc.childCount;
    this.callbacks().onOpening?.(count, count);
  }

  private withPending(drawn: Element[]): Element[] {
    if (this.pending.length === 0) return drawn;
    return drawn.concat(this.pending);
  }

  /**
   * The blocks of elements still to be drawn. Each block stands for the element it was made
   * from, so the list the screen holds keeps the same records as the slices arrive.
   */
  private blocksOf(elements: readonly Element[]): PmNode[] {
    const schema = editorSchema();
    return elements.map((element) => {
      const node = nodeOfElement(schema, element);
      this.cache.set(node, element);
      return node;
    });
  }

  /** Adds the next slice of the script being opened at its end, outside the undo history. */
  private openNextSlice(): void {
    clearTimeout(this.opening);
    cancelFrame(this.openingFrame);
    this.opening = setTimeout(() => {
      if (this.destroyed) return;
      this.startWindow();
      const slice = this.blocksOf(this.pending.slice(0, kSlice));
      this.pending = this.pending.slice(kSlice);
      const { state } = this.view;
      const tr = state.tr
        .insert(state.doc.content.size, slice)
        .setMeta(kOpeningSlice, true)
        .setMeta('addToHistory', false);
      this.view.dispatch(tr);
      const total = this.view.state.doc.childCount + this.pending.length;
      this.callbacks().onOpening?.(this.view.state.doc.childCount, total);
      if (this.pending.length > 0) this.openNextSlice();
    }, 0);
  }

  private report(): void {
    const { type, text, index } = this.current();
    this.callbacks().onChange?.(this.list, type, text, index);
  }

  /** Escape first, then Enter / Tab / arrows, go to the suggestion list before anything else. */
  private suggestionKeys(): Plugin {
    return new Plugin({
      props: {
        handleKeyDown: (_view, event) => {
          const hook = this.callbacks().suggestionKey;
          if (!hook || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) {
            return false;
          }
          if (event.key === 'Escape') {
            if (isEscapeHandled(event) || !hook('Escape')) return false;
            markEscapeHandled(event);
            return true;
          }
          if (['Enter', 'Tab', 'ArrowDown', 'ArrowUp'].includes(event.key)) {
            return hook(event.key as SuggestionKey);
          }
          return false;
        },
      },
    });
  }

  /**
   * Brings the selection into view for a change that asked for it while the page did not hold
   * the browser's selection (the find bar's field has it while the writer steps through
   * matches), which is the only time the view scrolls to it by itself.
   */
  private revealSelection(): void {
    const area = this.area;
    if (!area || this.typewriterScroll(this.view)) return;
    const { top, bottom } = this.view.coordsAtPos(this.view.state.selection.head);
    const box = area.getBoundingClientRect();
    const room = Math.min(area.clientHeight * kTopRoomShare, kTopRoomMaxPx);
    if (top < box.top + room) area.scrollTop += top - box.top - room;
    else if (bottom > box.bottom - room) area.scrollTop += bottom - box.bottom + room;
  }

  private scrollNearTop(pos: number): void {
    const block = this.view.nodeDOM(pos);
    const area = this.area;
    if (!(block instanceof HTMLElement) || !area) return;
    const offset = block.getBoundingClientRect().top - area.getBoundingClientRect().top;
    const room = Math.min(area.clientHeight * kTopRoomShare, kTopRoomMaxPx);
    area.scrollTop = Math.max(0, area.scrollTop + offset - room);
  }

  /** With typewriter scrolling on, the caret line is kept in the middle of the scrolling area. */
  private typewriterScroll(view: EditorView): boolean {
    const area = this.area;
    if (!area || !this.callbacks().typewriter?.()) return false;
    const caret = view.coordsAtPos(view.state.selection.head);
    const box = area.getBoundingClientRect();
    const offset = (caret.top + caret.bottom) / 2 - (box.top + box.bottom) / 2;
    if (Math.abs(offset) > kTypewriterSlackPx) {
      area.scrollTop = Math.max(0, area.scrollTop + offset);
    }
    return true;
  }
}

function cancelFrame(frame: number): void {
  if (frame !== 0 && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
}

/** Whether every element has an id and no two share one, which leaves nothing to make unique. */
function idsDistinct(elements: readonly Element[]): boolean {
  const seen = new Set<string>();
  for (const { id } of elements) {
    if (typeof id !== 'string' || id === '' || seen.has(id)) return false;
    seen.add(id);
  }
  return true;
}

/**
 * Element blocks drawn as the schema draws them, except that the render window's marks and
 * the joined mark on a block are not taken for an edit of the text.
 */
function blockViews(): Record<string, NodeViewConstructor> {
  const view: NodeViewConstructor = (node) => {
    const { dom, contentDOM } = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
    return {
      dom,
      contentDOM,
      ignoreMutation: (mutation) =>
        mutation.type === 'attributes' &&
        mutation.target === dom &&
        (isWindowAttribute(mutation.attributeName) || mutation.attributeName === kJoinedAttribute),
    };
  };
  return Object.fromEntries(ELEMENT_TYPES.map((type) => [type, view]));
}

/**
 * The start and the end of the script are reached through the document rather than the
 * browser, which only knows the blocks that are laid out at the moment.
 */
/**
 * Ctrl+Home and Ctrl+End (with Shift, extending the selection), and select-all. The end of a
 * script still being opened lies past what is drawn, so `drawRest` draws the rest first.
 */
function documentEnds(drawRest: () => void): Plugin {
  const to =
    (end: 'start' | 'end', extend: boolean): Command =>
    (state, dispatch, view) => {
      if (end === 'end' && dispatch && view) {
        drawRest();
        ({ state, dispatch } = view);
      }
      const target = end === 'start' ? Selection.atStart(state.doc) : Selection.atEnd(state.doc);
      const selection = extend
        ? TextSelection.between(state.selection.$anchor, target.$head)
        : target;
      dispatch?.(state.tr.setSelection(selection).scrollIntoView());
      return true;
    };
  const mac = typeof navigator !== 'undefined' && /Mac|iP(hone|ad|od)/.test(navigator.platform);
  const bindings: Record<string, Command> = {
    'Mod-Home': to('start', false),
    'Mod-End': to('end', false),
    'Shift-Mod-Home': to('start', true),
    'Shift-Mod-End': to('end', true),
    // The browser's own select-all, once everything is on the page to be selected.
    'Mod-a': () => {
      drawRest();
      return false;
    },
  };
  if (mac) {
    bindings['Mod-ArrowUp'] = to('start', false);
    bindings['Mod-ArrowDown'] = to('end', false);
    bindings['Shift-Mod-ArrowUp'] = to('start', true);
    bindings['Shift-Mod-ArrowDown'] = to('end', true);
  }
  return keymap(bindings);
}

/**
 * A plain character typed at a collapsed cursor goes straight into the document. Left to the
 * browser, the insertion would run its editing machinery over the whole editable page — style,
 * layout and selection bookkeeping that grow with the script — before the editor reads the
 * change back. Compositions and anything with a modifier still take the browser's path.
 */
function typeCharacter(view: EditorView, event: KeyboardEvent): boolean {
  if (event.isComposing || view.composing || event.ctrlKey || event.metaKey) return false;
  if (event.charCode === 0) return false;
  const text = String.fromCharCode(event.charCode);
  if (/[\r\n]/.test(text)) return false;
  const { selection } = view.state;
  if (!(selection instanceof TextSelection) || !selection.empty) return false;
  const { from, to } = selection;
  const custom = view.someProp('handleTextInput', (f) =>
    f(view, from, to, text, () => view.state.tr.insertText(text, from, to)),
  );
  if (!custom) view.dispatch(view.state.tr.insertText(text, from, to).scrollIntoView());
  return true;
}
