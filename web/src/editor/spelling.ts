/**
 * Spelling on the page: a wavy underline under each misspelt word, every word checked by the
 * engine in its own language, and a menu on a marked word (right-click, or a long press on a
 * touch screen) with the engine's suggestions, "Add to this script's words" and "Ignore".
 *
 * The checking itself runs in the spelling worker, so a keystroke never waits for it. A
 * keystroke only carries the underlines along (and drops the one under the word being typed);
 * the element being typed is sent again after a pause, and the whole script in idle time, a
 * slice of elements at a time. Each answer comes back for the document as it was sent and is
 * carried through the edits made meanwhile before it is drawn.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Mapping } from 'prosemirror-transform';
import { Decoration, DecorationSet, type EditorView } from 'prosemirror-view';
import { spellExemptions } from '../engine/index';
import { speller } from '../engine/spelling/index';
import type { ElementInput, ElementType, Misspelling, TitlePage } from '../engine/types';
import './spelling.css';
import { textOnlyChanges } from './textOnly';
import { changedBlocks } from './changedBlocks';
import { blockIndex, blockStart } from './renderWindow';

/** What a check needs from the screen, read afresh for each check; null while spelling is off. */
export interface SpellingContext {
  /** "en_US" or "en_GB": the dictionary Latin letters are checked in. */
  english: string;
  title: string;
  titlePage: TitlePage | null;
  /** The script's own words, never marked. */
  words: readonly string[];
  addWord: (word: string) => void;
}

export type SpellingContextSource = () => SpellingContext | null;

/** The pause after the last keystroke before the element being typed is checked again. */
export const kSpellPauseMs = 600;
/**
 * The first pass waits this long after the editor opens: opening a script is the page's
 * busiest moment (its slices, the first layout), and the worker's first dictionary takes
 * a processor of its own for a while.
 */
const kFirstPassMs = 2000;
/** Elements sent to the worker in one idle slice. */
const kSliceElements = 150;
const kLongPressMs = 550;
const kMenuSuggestions = 5;

/** Replaces the underlines between two positions; `all` clears every one first. */
type Meta = { from: number; to: number; decorations: Decoration[]; all?: boolean };

const spellingKey = new PluginKey<DecorationSet>('spelling');

export const spellingDecorations = (state: EditorState) => spellingKey.getState(state);

const asElement = (node: PmNode): ElementInput => ({
  type: node.type.name as ElementType,
  text: node.textContent,
  lang: typeof node.attrs.lang === 'string' && node.attrs.lang !== '' ? node.attrs.lang : null,
});

function apply(tr: Transaction, set: DecorationSet): DecorationSet {
  const meta = tr.getMeta(spellingKey) as Meta | undefined;
  if (meta) {
    const kept = meta.all ? DecorationSet.empty : set.remove(set.find(meta.from, meta.to));
    return kept.add(tr.doc, meta.decorations);
  }
  if (!tr.docChanged) return set;
  let mapped = set.map(tr.mapping, tr.doc);
  // The word being typed is not judged half-written: its underline goes until the next check.
  for (const pos of textOnlyChanges(tr) ?? []) mapped = mapped.remove(mapped.find(pos, pos));
  return mapped;
}

/** How long, and how many times, an answer waits for the view to read a new selection. */
const kSettleMs = 30;
const kSettleTries = 20;

/** Whether the page's selection in the editor is one the view has not read yet. */
/** Whether any of `doc`'s blocks [from, to) is a cue or a heading, whose names are never marked. */
function holdsNames(doc: PmNode, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const type = doc.child(i).type.name;
    if (type === 'character' || type === 'scene_heading') return true;
  }
  return false;
}

function selectionUnread(view: EditorView): boolean {
  if (!view.hasFocus()) return false;
  const dom = (view.root as Document).getSelection?.();
  if (!dom?.anchorNode || !dom.focusNode || !view.dom.contains(dom.focusNode)) return false;
  try {
    const { anchor, head } = view.state.selection;
    return (
      view.posAtDOM(dom.anchorNode, dom.anchorOffset) !== anchor ||
      view.posAtDOM(dom.focusNode, dom.focusOffset) !== head
    );
  } catch {
    return false;
  }
}

function sameUnderlines(drawn: readonly Decoration[], fresh: readonly Decoration[]): boolean {
  if (drawn.length !== fresh.length) return false;
  const key = (d: Decoration) =>
    `${d.from}:${d.to}:${(d.spec as { dictionary: string }).dictionary}`;
  const keys = new Set(drawn.map(key));
  return fresh.every((d) => keys.has(key(d)));
}

const idle = (run: () => void): (() => void) => {
  if (typeof requestIdleCallback === 'function') {
    const handle = requestIdleCallback(run, { timeout: 2000 });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(run, 50);
  return () => clearTimeout(handle);
};

/** A run of elements sent to the worker, and the edits made to the document since. */
interface Sent {
  from: number;
  to: number;
  starts: number[];
  since: Mapping;
}

class SpellChecker {
  private readonly ignored = new Set<string>();
  /** The names and words of the last whole-script pass, reused by the checks of one element. */
  private exempt: string[] | null = null;
  private english = '';
  /** Counts the whole-script passes: an answer of an abandoned pass is dropped. */
  private pass = 0;
  private cancelIdle: (() => void) | null = null;
  private pause: ReturnType<typeof setTimeout> | null = null;
  private menu: HTMLElement | null = null;
  private press: ReturnType<typeof setTimeout> | null = null;
  private destroyed = false;
  private readonly sent = new Set<Sent>();
  /** The positions of the elements changed since they were last checked. */
  private changed: { from: number; to: number } | null = null;
  /** A whole pass is scheduled or under way. */
  private wholeDue = false;

  /** No pass starts before this time: see kFirstPassMs. */
  private readonly firstPassAt = performance.now() + kFirstPassMs;

  constructor(
    private view: EditorView,
    private readonly context: SpellingContextSource,
  ) {
    this.scheduleFull();
  }

  /** Every transaction's edits, carried into the answers still awaited. */
  track(tr: Transaction): void {
    if (!tr.docChanged) return;
    for (const sent of this.sent) sent.since.appendMapping(tr.mapping);
    if (this.changed) {
      this.changed = {
        from: tr.mapping.map(this.changed.from, -1),
        to: tr.mapping.map(this.changed.to, 1),
      };
    }
  }

  update(view: EditorView, previous: EditorState): void {
    this.view = view;
    if (view.state.doc === previous.doc) return;
    const before = previous.doc;
    const after = view.state.doc;
    const { from, oldTo, to } = changedBlocks(before, after);
    // A name changed (a cue, a heading's location) changes what is never marked anywhere:
    // the whole script is checked again. So it is while a whole pass is under way, whose
    // slices count elements by their place.
    if (
      this.exempt === null ||
      this.wholeDue ||
      holdsNames(before, from, oldTo) ||
      holdsNames(after, from, to)
    ) {
      // After the same pause: reading the names of a long script is a task of some
      // milliseconds on this thread, kept from falling between two keystrokes.
      this.scheduleFull(kSpellPauseMs);
      return;
    }
    // Otherwise only the elements changed since the last check are checked, after a pause.
    const start = blockStart(after, from);
    const end = blockStart(after, to);
    this.changed = this.changed
      ? { from: Math.min(this.changed.from, start), to: Math.max(this.changed.to, end) }
      : { from: start, to: end };
    if (this.pause) clearTimeout(this.pause);
    this.pause = setTimeout(() => {
      this.pause = null;
      this.checkChanged();
    }, kSpellPauseMs);
  }

  /** Checks the elements changed since the last check. */
  private checkChanged(): void {
    const changed = this.changed;
    this.changed = null;
    const doc = this.view.state.doc;
    if (!changed || doc.childCount === 0) return;
    const first = blockIndex(doc, changed.from);
    const last = blockIndex(doc, Math.max(changed.from, changed.to - 1)) + 1;
    void this.send(first, last, this.pass);
  }

  /** Checks the whole script again (the settings or the script's words changed). */
  recheck(): void {
    this.scheduleFull();
  }

  destroy(): void {
    this.destroyed = true;
    this.cancelIdle?.();
    if (this.pause) clearTimeout(this.pause);
    this.sent.clear();
    this.closeMenu();
  }

  /** A whole pass, in the next idle moment `pause` milliseconds from now (later at first). */
  private scheduleFull(pause = 0): void {
    this.cancelIdle?.();
    if (this.pause) clearTimeout(this.pause);
    this.pause = null;
    this.changed = null;
    this.wholeDue = true;
    const pass = ++this.pass;
    const after = Math.max(pause, this.firstPassAt - performance.now());
    if (after <= 0) {
      this.cancelIdle = idle(() => this.startFull(pass));
      return;
    }
    const wait = setTimeout(() => {
      this.cancelIdle = idle(() => this.startFull(pass));
    }, after);
    this.cancelIdle = () => clearTimeout(wait);
  }

  /** Reads the script's names once for the pass, then sends its first slice. */
  private startFull(pass: number): void {
    this.cancelIdle = null;
    if (this.destroyed) return;
    const context = this.context();
    if (!context) {
      this.exempt = null;
      this.wholeDue = false;
      this.dispatch({ from: 0, to: 0, decorations: [], all: true });
      return;
    }
    const all: ElementInput[] = [];
    this.view.state.doc.forEach((node) => all.push(asElement(node)));
    this.english = context.english;
    this.exempt = [
      ...spellExemptions(all, context.title, context.titlePage),
      ...context.words,
      ...this.ignored,
    ];
    this.sendSlice(pass, 0);
  }

  /** One idle slice of the whole pass; the next is sent once its answer is drawn. */
  private sendSlice(pass: number, first: number): void {
    this.cancelIdle = null;
    if (this.destroyed || pass !== this.pass) return;
    const count = this.view.state.doc.childCount;
    if (first >= count) {
      this.wholeDue = false;
      return;
    }
    const last = Math.min(count, first + kSliceElements);
    void this.send(first, last, pass).then(() => {
      if (pass !== this.pass || this.destroyed) return;
      this.cancelIdle = idle(() => this.sendSlice(pass, last));
    });
  }

  /** Sends elements [first, last) of the document as it stands; draws their answer. */
  private async send(first: number, last: number, pass: number): Promise<void> {
    const exempt = this.exempt;
    if (this.destroyed || exempt === null || !this.context()) return;
    const doc = this.view.state.doc;
    if (last > doc.childCount) return;
    const slice: ElementInput[] = [];
    const starts: number[] = [];
    let pos = 0;
    doc.forEach((_node, offset, i) => {
      if (i === first) pos = offset;
    });
    const from = pos;
    for (let i = first; i < last; i++) {
      const node = doc.child(i);
      slice.push(asElement(node));
      starts.push(pos);
      pos += node.nodeSize;
    }
    const sent: Sent = { from, to: pos, starts, since: new Mapping() };
    this.sent.add(sent);
    let misspelt: Misspelling[];
    try {
      misspelt = (await speller().check(slice, exempt, this.english)).misspelt;
    } catch {
      this.sent.delete(sent);
      return;
    }
    this.drawWhenSettled(sent, misspelt, pass, 0);
  }

  /**
   * Redrawing the underlines puts the view's selection back into the page, so an answer
   * waits while the page holds a selection the view has not read yet (a click, or a caret
   * moved by the system, whose selectionchange is still to come): drawn then, it would put
   * the caret back where it was.
   */
  private drawWhenSettled(sent: Sent, misspelt: Misspelling[], pass: number, tries: number): void {
    if (this.destroyed || pass !== this.pass) {
      this.sent.delete(sent);
      return;
    }
    if (tries < kSettleTries && selectionUnread(this.view)) {
      setTimeout(() => this.drawWhenSettled(sent, misspelt, pass, tries + 1), kSettleMs);
      return;
    }
    this.sent.delete(sent);
    this.draw(sent, misspelt);
  }

  private draw(sent: Sent, misspelt: Misspelling[]): void {
    const { since, starts } = sent;
    const decorations: Decoration[] = [];
    for (const [element, at, end, dictionary] of misspelt) {
      const start = starts[element]! + 1;
      const from = since.map(start + at, 1);
      const to = since.map(start + end, -1);
      if (to <= from) continue;
      decorations.push(
        Decoration.inline(
          from,
          to,
          { class: 'fm-misspelt', 'data-dictionary': dictionary },
          { dictionary },
        ),
      );
    }
    const from = since.map(sent.from, 1);
    const to = since.map(sent.to, -1);
    // Most answers confirm what is drawn: the view is left alone then.
    const drawn = spellingKey.getState(this.view.state)?.find(from, to) ?? [];
    if (sameUnderlines(drawn, decorations)) return;
    this.dispatch({ from, to, decorations });
  }

  private dispatch(meta: Meta): void {
    if (this.destroyed) return;
    const tr = this.view.state.tr.setMeta(spellingKey, meta).setMeta('addToHistory', false);
    this.view.dispatch(tr);
  }

  // The menu on a marked word.

  /** The underline at a document position, with the word under it. */
  private marked(pos: number): { from: number; to: number; dictionary: string } | null {
    const set = spellingKey.getState(this.view.state);
    const hit = set?.find(pos, pos).find((d) => d.from <= pos && pos <= d.to);
    if (!hit) return null;
    return {
      from: hit.from,
      to: hit.to,
      dictionary: (hit.spec as { dictionary: string }).dictionary,
    };
  }

  openMenuAt(x: number, y: number): boolean {
    const at = this.view.posAtCoords({ left: x, top: y });
    const word = at ? this.marked(at.pos) : null;
    if (!word) return false;
    const text = this.view.state.doc.textBetween(word.from, word.to);
    this.closeMenu();
    const menu = document.createElement('div');
    menu.className = 'spelling-menu';
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', `Spelling of ${text}`);
    const item = (label: string, action: () => void, className?: string) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'menuitem');
      button.textContent = label;
      if (className) button.className = className;
      button.addEventListener('click', () => {
        this.closeMenu();
        action();
      });
      menu.appendChild(button);
      return button;
    };
    // The words come from the worker; the menu is up at once and they fill its head.
    const waiting = document.createElement('div');
    waiting.className = 'spelling-none';
    waiting.textContent = 'Looking for suggestions…';
    menu.appendChild(waiting);
    void speller()
      .suggest(word.dictionary, text)
      .catch(() => [] as string[])
      .then((suggestions) => {
        if (this.menu !== menu) return;
        const picks = suggestions.slice(0, kMenuSuggestions);
        if (picks.length === 0) {
          waiting.textContent = 'No suggestions';
          return;
        }
        waiting.remove();
        const buttons = picks.map((suggestion) =>
          item(
            suggestion,
            () => this.replace(word.from, word.to, suggestion),
            'spelling-suggestion',
          ),
        );
        menu.prepend(...buttons);
        place();
        buttons[0]!.focus();
      });
    item("Add to this script's words", () => {
      this.context()?.addWord(text);
      this.exempt?.push(text);
      this.scheduleFull();
    });
    item('Ignore', () => {
      this.ignored.add(text);
      this.exempt?.push(text);
      this.scheduleFull();
    });
    document.body.appendChild(menu);
    // Kept inside the window, again once the suggestions have made it taller.
    const place = () => {
      const width = menu.offsetWidth;
      const height = menu.offsetHeight;
      menu.style.left = `${Math.max(4, Math.min(x, window.innerWidth - width - 4))}px`;
      menu.style.top = `${Math.max(4, Math.min(y, window.innerHeight - height - 4))}px`;
    };
    place();
    this.menu = menu;
    (menu.querySelector('button') as HTMLButtonElement | null)?.focus();
    const close = (event: Event) => {
      if (event instanceof KeyboardEvent && event.key !== 'Escape') return;
      if (event instanceof PointerEvent && menu.contains(event.target as Node)) return;
      this.closeMenu();
      if (event instanceof KeyboardEvent) this.view.focus();
    };
    document.addEventListener('pointerdown', close, true);
    document.addEventListener('keydown', close, true);
    this.closeListeners = () => {
      document.removeEventListener('pointerdown', close, true);
      document.removeEventListener('keydown', close, true);
    };
    return true;
  }

  private closeListeners: (() => void) | null = null;

  closeMenu(): void {
    this.closeListeners?.();
    this.closeListeners = null;
    this.menu?.remove();
    this.menu = null;
  }

  private replace(from: number, to: number, text: string): void {
    if (this.destroyed) return;
    this.view.dispatch(this.view.state.tr.insertText(text, from, to));
    this.view.focus();
  }

  touchStart(event: TouchEvent): void {
    this.touchEnd();
    const touch = event.touches[0];
    if (!touch || event.touches.length !== 1) return;
    const { clientX, clientY } = touch;
    this.press = setTimeout(() => {
      this.press = null;
      this.openMenuAt(clientX, clientY);
    }, kLongPressMs);
  }

  touchEnd(): void {
    if (this.press) clearTimeout(this.press);
    this.press = null;
  }
}

const checkers = new WeakMap<EditorView, SpellChecker>();

/** Checks the whole script again: after the settings or the script's words changed. */
export function recheckSpelling(view: EditorView): void {
  checkers.get(view)?.recheck();
}

export function spellingPlugin(context: SpellingContextSource): Plugin<DecorationSet> {
  // One editor's plug-in: its checker is made with the editor's view.
  let checker: SpellChecker | null = null;
  return new Plugin<DecorationSet>({
    key: spellingKey,
    state: {
      init: () => DecorationSet.empty,
      apply: (tr, set) => {
        // Before the view hears of it: the answers on their way are carried through each edit.
        checker?.track(tr);
        return apply(tr, set);
      },
    },
    view: (view) => {
      const made = new SpellChecker(view, context);
      checker = made;
      checkers.set(view, made);
      return made;
    },
    props: {
      handleDOMEvents: {
        contextmenu: (view, event) => {
          const checker = checkers.get(view);
          if (!checker?.openMenuAt(event.clientX, event.clientY)) return false;
          event.preventDefault();
          return true;
        },
        touchstart: (view, event) => {
          checkers.get(view)?.touchStart(event);
          return false;
        },
        touchend: (view) => {
          checkers.get(view)?.touchEnd();
          return false;
        },
        touchmove: (view) => {
          checkers.get(view)?.touchEnd();
          return false;
        },
      },
    },
  });
}
