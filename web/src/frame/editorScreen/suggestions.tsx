/**
 * The completion list that follows the caret (a pop-up on devices with a mouse, a strip of
 * buttons above the element bar on touch screens), and the key hook through which the
 * editor offers it Enter, Tab, the arrows and Escape before its own keys.
 */
import { createPortal } from 'preact/compat';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ElementEditor, SuggestionKey } from '../../editor/editor';
import {
  buildVocabularies,
  completionsFor,
  type Completion,
  type Completions,
  type Vocabularies,
} from '../../editor/suggestions';
import type { Element, ElementType } from '../../engine/types';
import { sameExcept } from './elementLists';
import './suggestions.css';

export interface SuggestionInputs {
  /** Which document has the cursor; with the element fields it makes the list's context. */
  document: 'script' | 'pad';
  active: readonly Element[];
  other: readonly Element[];
  type: ElementType | null;
  text: string;
  index: number;
  /** The title page sheet hides the list. */
  hidden: boolean;
  editor: () => ElementEditor | null;
}

export interface Suggestions {
  items: Completion[];
  /** -1 when nothing is highlighted. */
  highlight: number;
  armed: boolean;
  /** The type the completions are for. */
  type: ElementType | null;
  key: (key: SuggestionKey) => boolean;
  accept: (index: number) => void;
}

/**
 * The dismissed context after a render in `context`: a dismissal lasts until the context
 * changes, so coming back to the same text later shows the list again.
 */
export const dismissalIn = (dismissed: string | null, context: string): string | null =>
  dismissed === context ? dismissed : null;

/** Names are offered in capitals, as a cue prints them. */
const shownLabel = (label: string, type: ElementType | null): string =>
  type === 'character' ? label.toLocaleUpperCase() : label;

const kOffering = new Set<ElementType>(['scene_heading', 'character', 'transition']);

/** Vocabularies stay valid while only the cursor's own element changes. */
function useVocabularies() {
  const last = useRef<{
    active: readonly Element[];
    index: number;
    other: readonly Element[];
    vocabularies: Vocabularies;
  } | null>(null);
  return (active: readonly Element[], index: number, other: readonly Element[]) => {
    const kept = last.current;
    if (
      kept &&
      kept.index === index &&
      kept.other === other &&
      sameExcept(kept.active, active, index)
    ) {
      kept.active = active;
      return kept.vocabularies;
    }
    const vocabularies = buildVocabularies(active, index, other);
    last.current = { active, index, other, vocabularies };
    return vocabularies;
  };
}

/**
 * The list for a query, kept for the next render with the same one: a keystroke draws the list
 * before the paint and the screen again after it.
 */
function useCompletions() {
  const last = useRef<{ key: unknown[]; completions: Completions } | null>(null);
  return (vocabularies: Vocabularies, type: ElementType, text: string, index: number) => {
    const key = [vocabularies, type, text, index];
    if (last.current?.key.every((part, i) => part === key[i])) return last.current.completions;
    const completions = completionsFor(vocabularies, type, text, index);
    last.current = { key, completions };
    return completions;
  };
}

export function useSuggestions(inputs: SuggestionInputs): Suggestions {
  const vocabulariesFor = useVocabularies();
  const completionsOf = useCompletions();
  const context = `${inputs.document}\n${inputs.type}\n${inputs.index}\n${inputs.text}`;
  const [choice, setChoice] = useState({ context, highlight: 0, navigated: false });
  const [dismissedAt, setDismissed] = useState<string | null>(null);
  const dismissed = dismissalIn(dismissedAt, context);
  if (dismissed !== dismissedAt) setDismissed(dismissed);

  let items: Completion[] = [];
  let exact = false;
  if (inputs.type && kOffering.has(inputs.type) && !inputs.hidden && dismissed !== context) {
    const vocabularies = vocabulariesFor(inputs.active, inputs.index, inputs.other);
    ({ items, exact } = completionsOf(vocabularies, inputs.type, inputs.text, inputs.index));
  }
  const own = choice.context === context ? choice : { highlight: 0, navigated: false };
  const blank = inputs.text.trim() === '';
  const live = items.length > 0 && !blank;
  const highlight = live ? Math.min(own.highlight, items.length - 1) : -1;
  const armed = live && (!exact || own.navigated);

  const accept = (index: number) => {
    const item = items[index];
    const editor = inputs.editor();
    if (!item || !editor) return;
    editor.replaceCurrentText(item.text);
    editor.focus();
  };
  const step = (by: number) =>
    setChoice({
      context,
      highlight: (highlight + by + items.length) % items.length,
      navigated: true,
    });
  const key = (name: SuggestionKey): boolean => {
    if (!live) return false;
    switch (name) {
      case 'ArrowDown':
        step(1);
        return true;
      case 'ArrowUp':
        step(-1);
        return true;
      case 'Escape':
        setDismissed(context);
        return true;
      case 'Enter':
      case 'Tab':
        if (!armed) return false;
        accept(highlight);
        return true;
    }
  };
  return { items, highlight, armed, type: inputs.type, key, accept };
}

function Item(props: {
  item: Completion;
  index: number;
  suggestions: Suggestions;
  mark: boolean;
  role?: 'option';
}) {
  const { item, index, suggestions } = props;
  const on = index === suggestions.highlight;
  return (
    <button
      type="button"
      role={props.role}
      class="suggestion"
      aria-selected={props.role ? on : undefined}
      aria-pressed={props.role ? undefined : on}
      tabIndex={-1}
      title={item.text}
      // The editor keeps the focus while the list is used.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => suggestions.accept(index)}
    >
      <span class="suggestion-label">{shownLabel(item.label, suggestions.type)}</span>
      {props.mark && on && suggestions.armed && (
        <span class="suggestion-enter" aria-hidden="true">
          ↵
        </span>
      )}
    </button>
  );
}

interface Placed {
  host: HTMLElement;
  left: number;
  top: number;
}

/**
 * The pop-up inside the active editor's scrolling area, 4 px under the caret. Where the caret
 * cannot be measured, or on a touch screen, `onUnplaced` asks for the strip instead.
 */
export function SuggestionPopup(props: {
  suggestions: Suggestions;
  editor: () => ElementEditor | null;
  touch: boolean;
  /** What moves the caret's place: the position is measured again when any of these change. */
  measureOn: readonly unknown[];
  onPlaced: (placed: boolean) => void;
}) {
  const { suggestions } = props;
  const [placed, setPlaced] = useState<Placed | null>(null);
  const shown = suggestions.items.length > 0 && !props.touch;
  useLayoutEffect(() => {
    let next: Placed | null = null;
    const editor = props.editor();
    if (shown && editor) {
      const caret = editor.caretBox();
      const host = editor.view.dom.parentElement;
      if (caret && host) next = { host, left: caret.left, top: caret.bottom + 4 };
    }
    setPlaced(next);
    props.onPlaced(next !== null || !shown);
  }, [shown, suggestions.items.length, ...props.measureOn]);
  if (!shown || !placed) return null;
  return createPortal(
    <div
      class="suggestion-popup"
      role="listbox"
      aria-label="Suggestions"
      style={{ left: `${placed.left}px`, top: `${placed.top}px` }}
    >
      {suggestions.items.map((item, index) => (
        <Item
          key={item.text}
          item={item}
          index={index}
          suggestions={suggestions}
          mark
          role="option"
        />
      ))}
    </div>,
    placed.host,
  );
}

/** The same items as a row of buttons above the element bar. */
export function SuggestionStrip({ suggestions }: { suggestions: Suggestions }) {
  if (suggestions.items.length === 0) return null;
  return (
    <div class="suggestion-strip" role="group" aria-label="Suggestions">
      {suggestions.items.map((item, index) => (
        <Item key={item.text} item={item} index={index} suggestions={suggestions} mark={false} />
      ))}
    </div>
  );
}
