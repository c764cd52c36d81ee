/**
 * Spelling on the page: a wavy underline under each misspelt word, every word checked by the
 * engine in its own language, and a menu on a marked word (right-click, or a long press on a
 * touch screen) with the engine's suggestions, "Add to this script's words" and "Ignore".
 *
 * Checking stays off the typing path. A keystroke only carries the underlines along (and drops
 * the one under the word being typed); the element being typed is checked again after a pause,
 * and the whole script in idle time, a slice of elements at a time. A dictionary is fetched the
 * first time a check finds words that need it, and the check runs again once it has arrived.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet, type EditorView } from 'prosemirror-view';
import { loadDictionary } from '../engine/dictionaries';
import { spellCheck, spellExemptions, spellSuggest } from '../engine/index';
import type { ElementInput, ElementType, Misspelling, TitlePage } from '../engine/types';
import './spelling.css';
import { textOnlyChanges } from './textOnly';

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
/** Elements checked in one idle slice: a few milliseconds of engine time. */
const kSliceElements = 150;
const kLongPressMs = 550;
/**
 * Handing a dictionary to the engine holds the page for a while (Malayalam's is five
 * megabytes), so it waits until the writer has rested from typing this long.
 */
const kRestBeforeLoadMs = 1500;
const kMenuSuggestions = 5;

type Meta =
  | { kind: 'all'; decorations: DecorationSet }
  | { kind: 'element'; from: number; to: number; decorations: Decoration[] };

const spellingKey = new PluginKey<DecorationSet>('spelling');

export const spellingDecorations = (state: EditorState) => spellingKey.getState(state);

const asElement = (node: PmNode): ElementInput => ({
  type: node.type.name as ElementType,
  text: node.textContent,
  lang: typeof node.attrs.lang === 'string' && node.attrs.lang !== '' ? node.attrs.lang : null,
});

function underline(start: number, [, from, to, dictionary]: Misspelling): Decoration {
  return Decoration.inline(
    start + 1 + from,
    start + 1 + to,
    { class: 'fm-misspelt', 'data-dictionary': dictionary },
    { dictionary },
  );
}

function apply(tr: Transaction, set: DecorationSet): DecorationSet {
  const meta = tr.getMeta(spellingKey) as Meta | undefined;
  if (meta?.kind === 'all') return meta.decorations;
  if (meta?.kind === 'element') {
    const stale = set.find(meta.from, meta.to);
    return set.remove(stale).add(tr.doc, meta.decorations);
  }
  if (!tr.docChanged) return set;
  let mapped = set.map(tr.mapping, tr.doc);
  // The word being typed is not judged half-written: its underline goes until the next check.
  for (const pos of textOnlyChanges(tr) ?? []) mapped = mapped.remove(mapped.find(pos, pos));
  return mapped;
}

const idle = (run: () => void): (() => void) => {
  if (typeof requestIdleCallback === 'function') {
    const handle = requestIdleCallback(run, { timeout: 2000 });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(run, 50);
  return () => clearTimeout(handle);
};

class SpellChecker {
  private readonly ignored = new Set<string>();
  /** The last full check's names and words, reused by the checks of one element. */
  private exempt: string[] = [];
  private english = '';
  private cancelFull: (() => void) | null = null;
  private pause: ReturnType<typeof setTimeout> | null = null;
  private menu: HTMLElement | null = null;
  private press: ReturnType<typeof setTimeout> | null = null;
  private destroyed = false;
  private lastTyped = 0;
  private loadWait: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private view: EditorView,
    private readonly context: SpellingContextSource,
  ) {
    this.scheduleFull();
  }

  update(view: EditorView, previous: EditorState): void {
    this.view = view;
    if (view.state.doc === previous.doc) return;
    this.lastTyped = performance.now();
    const before = previous.doc;
    const after = view.state.doc;
    const $head = view.state.selection.$head;
    const index = $head.depth >= 1 ? $head.index(0) : -1;
    const node = index >= 0 ? after.child(index) : null;
    // A new name (a cue, a heading's location) or a changed run of elements asks for a whole
    // check; typing inside one element re-checks only that element.
    const sameShape = before.childCount === after.childCount;
    const names = node && (node.type.name === 'character' || node.type.name === 'scene_heading');
    if (!sameShape || !node || names) {
      this.scheduleFull();
      return;
    }
    if (this.pause) clearTimeout(this.pause);
    this.pause = setTimeout(() => {
      this.pause = null;
      this.checkElement(index);
    }, kSpellPauseMs);
  }

  /** Checks the whole script again (the settings or the script's words changed). */
  recheck(): void {
    this.scheduleFull();
  }

  destroy(): void {
    this.destroyed = true;
    this.cancelFull?.();
    if (this.pause) clearTimeout(this.pause);
    if (this.loadWait) clearTimeout(this.loadWait);
    this.closeMenu();
  }

  private scheduleFull(): void {
    this.cancelFull?.();
    this.cancelFull = idle(() => this.checkAll(this.view.state.doc, 0, 0, [], new Set()));
  }

  /** One idle slice of the whole check; the next slice waits for the next idle moment. */
  private checkAll(
    doc: PmNode,
    first: number,
    start: number,
    found: Decoration[],
    missing: Set<string>,
  ): void {
    this.cancelFull = null;
    if (this.destroyed) return;
    if (this.view.state.doc !== doc) {
      // Typing went on: start over from the document as it now stands.
      this.scheduleFull();
      return;
    }
    const context = this.context();
    if (!context) {
      this.dispatch({ kind: 'all', decorations: DecorationSet.empty });
      return;
    }
    if (first === 0) {
      const all: ElementInput[] = [];
      doc.forEach((node) => all.push(asElement(node)));
      this.english = context.english;
      this.exempt = [
        ...spellExemptions(all, context.title, context.titlePage),
        ...context.words,
        ...this.ignored,
      ];
    }
    const last = Math.min(doc.childCount, first + kSliceElements);
    const slice: ElementInput[] = [];
    const starts: number[] = [];
    let pos = start;
    for (let i = first; i < last; i++) {
      const node = doc.child(i);
      slice.push(asElement(node));
      starts.push(pos);
      pos += node.nodeSize;
    }
    const check = spellCheck(slice, this.exempt, this.english);
    for (const m of check.misspelt) found.push(underline(starts[m[0]]!, m));
    for (const dictionary of check.missing) missing.add(dictionary);
    if (last < doc.childCount) {
      this.cancelFull = idle(() => this.checkAll(doc, last, pos, found, missing));
      return;
    }
    this.dispatch({ kind: 'all', decorations: DecorationSet.create(doc, found) });
    this.fetch(missing);
  }

  private checkElement(index: number): void {
    if (this.destroyed || !this.context() || index >= this.view.state.doc.childCount) return;
    const doc = this.view.state.doc;
    let start = 0;
    doc.forEach((_node, offset, i) => {
      if (i === index) start = offset;
    });
    const node = doc.child(index);
    const check = spellCheck([asElement(node)], this.exempt, this.english);
    this.dispatch({
      kind: 'element',
      from: start,
      to: start + node.nodeSize,
      decorations: check.misspelt.map((m) => underline(start, m)),
    });
    this.fetch(new Set(check.missing));
  }

  private fetch(missing: Set<string>): void {
    if (missing.size === 0 || this.loadWait) return;
    const rested = performance.now() - this.lastTyped;
    if (rested < kRestBeforeLoadMs) {
      this.loadWait = setTimeout(() => {
        this.loadWait = null;
        this.fetch(missing);
      }, kRestBeforeLoadMs - rested);
      return;
    }
    void Promise.all([...missing].map((dictionary) => loadDictionary(dictionary))).then(
      (loaded) => {
        if (!this.destroyed && loaded.some(Boolean)) this.scheduleFull();
      },
    );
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
    const suggestions = spellSuggest(word.dictionary, text).slice(0, kMenuSuggestions);
    for (const suggestion of suggestions) {
      item(suggestion, () => this.replace(word.from, word.to, suggestion), 'spelling-suggestion');
    }
    if (suggestions.length === 0) {
      const none = document.createElement('div');
      none.className = 'spelling-none';
      none.textContent = 'No suggestions';
      menu.appendChild(none);
    }
    item("Add to this script's words", () => {
      this.context()?.addWord(text);
      this.exempt.push(text);
      this.scheduleFull();
    });
    item('Ignore', () => {
      this.ignored.add(text);
      this.exempt.push(text);
      this.scheduleFull();
    });
    document.body.appendChild(menu);
    const width = menu.offsetWidth;
    const height = menu.offsetHeight;
    menu.style.left = `${Math.max(4, Math.min(x, window.innerWidth - width - 4))}px`;
    menu.style.top = `${Math.max(4, Math.min(y, window.innerHeight - height - 4))}px`;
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
  return new Plugin<DecorationSet>({
    key: spellingKey,
    state: {
      init: () => DecorationSet.empty,
      apply,
    },
    view: (view) => {
      const checker = new SpellChecker(view, context);
      checkers.set(view, checker);
      return checker;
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
