/**
 * The find bar over the page: searches the active editor as the writer types, counts and
 * steps through the matches, replaces one at a time or everywhere (script and pad).
 */
import type { Ref } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ElementEditor } from '../../editor/editor';
import { replaceInTexts, type FindOptions } from '../../editor/find';
import type { Element } from '../../engine/types';
import { markEscapeHandled } from '../../host/escape';
import './findBar.css';

export interface FindBarProps {
  /** Which editor is active; the query moves with it. */
  document: 'script' | 'pad';
  editor: () => ElementEditor | null;
  /** The active document's elements: a change means the count is read again. */
  elements: readonly Element[];
  replaceEverywhere: (query: string, replacement: string, options: FindOptions) => string;
  onClose: () => void;
  touch: boolean;
  /** Grows each time the writer asks for the bar again while it is open. */
  summons: number;
}

export interface Targets {
  script: ElementEditor | null;
  /** Null while the pad is closed: its stored list is changed instead. */
  pad: ElementEditor | null;
  /** The editor the bar works on, which already holds the query. */
  active: ElementEditor | null;
  storedPad: readonly Element[];
  setStoredPad: (pad: Element[]) => void;
}

/** Replace everywhere: the script, then the pad (open or closed); answers the message. */
export function replaceEverywhere(
  targets: Targets,
  query: string,
  replacement: string,
  options: FindOptions,
): string {
  if (query === '') return 'Nothing to replace.';
  const inEditor = (editor: ElementEditor | null) => {
    if (!editor) return 0;
    if (editor === targets.active) return editor.replaceAll(replacement);
    editor.setFind(query, options);
    const count = editor.replaceAll(replacement);
    editor.setFind('', options);
    return count;
  };
  const inScript = inEditor(targets.script);
  let inPad = 0;
  if (targets.pad) {
    inPad = inEditor(targets.pad);
  } else {
    const stored = targets.storedPad;
    const result = replaceInTexts(
      stored.map((e) => e.text),
      query,
      options,
      replacement,
    );
    inPad = result.count;
    if (inPad > 0) {
      targets.setStoredPad(stored.map((e, i) => ({ ...e, text: result.texts[i]! })));
    }
  }
  const parts: string[] = [];
  if (inScript > 0) parts.push(`${inScript} in the script`);
  if (inPad > 0) parts.push(`${inPad} in the pad`);
  if (parts.length === 0) return 'Nothing to replace.';
  return `Replaced ${parts.join(' and ')}. Undo takes it back.`;
}

/** A text field of the bar: its placeholder is its label, and spelling is not checked. */
function BarField(props: {
  label: string;
  value: string;
  onValue: (value: string) => void;
  onKeyDown: (event: KeyboardEvent) => void;
  fieldRef?: Ref<HTMLInputElement>;
}) {
  return (
    <input
      ref={props.fieldRef}
      class="find-field"
      type="text"
      placeholder={props.label}
      aria-label={props.label}
      spellcheck={false}
      value={props.value}
      onInput={(event) => props.onValue((event.target as HTMLInputElement).value)}
      onKeyDown={props.onKeyDown}
    />
  );
}

export function FindBar(props: FindBarProps) {
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCase] = useState(false);
  const [wholeWord, setWholeWord] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // Stepping changes only the editor's state: this makes the bar read it again.
  const [, setReads] = useState(0);
  const reread = () => setReads((n) => n + 1);
  const field = useRef<HTMLInputElement>(null);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, [props.summons]);
  useEffect(() => {
    const editor = props.editor();
    editor?.setFind(query, { matchCase, wholeWord });
    setMessage(null);
    reread();
    // Closing the bar, or the query moving to another editor, takes the highlights away.
    return () => editor?.setFind('', { matchCase, wholeWord });
  }, [query, matchCase, wholeWord, props.document]);
  useEffect(() => {
    const latestProps = latest.current;
    return () => {
      if (!latestProps.touch) latest.current.editor()?.focus();
    };
  }, []);

  const state = props.editor()?.findState();
  const hits = state?.hits.length ?? 0;
  const count =
    hits > 0 ? `${(state?.current ?? 0) + 1} of ${hits}` : query !== '' ? 'No matches' : '';

  const act = (action: (editor: ElementEditor) => void) => {
    const editor = props.editor();
    if (!editor) return;
    action(editor);
    reread();
  };
  const next = () => act((e) => e.findStep(1));
  const previous = () => act((e) => e.findStep(-1));
  const replace = () => act((e) => e.replaceCurrent(replacement));
  const all = () => {
    if (query === '') return;
    setMessage(props.replaceEverywhere(query, replacement, { matchCase, wholeWord }));
    reread();
  };
  const keys = (onEnter: () => void) => (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      markEscapeHandled(event);
      event.preventDefault();
      props.onClose();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) previous();
      else onEnter();
    }
  };

  return (
    <section class="find-bar" role="search" aria-label="Find and replace">
      <div class="find-row">
        <BarField
          label="Find"
          fieldRef={field}
          value={query}
          onValue={setQuery}
          onKeyDown={keys(next)}
        />
        <span class="find-count" aria-live="polite">
          {count}
        </span>
        {(
          [
            ['↑', 'Previous (Shift+Enter)', 'Previous match', previous],
            ['↓', 'Next (Enter)', 'Next match', next],
            ['✕', 'Close (Esc)', 'Close find', props.onClose],
          ] as const
        ).map(([sign, title, label, onClick]) => (
          <button
            type="button"
            key={label}
            class="find-button"
            title={title}
            aria-label={label}
            onClick={onClick}
          >
            {sign}
          </button>
        ))}
      </div>
      <div class="find-row">
        <BarField
          label="Replace with"
          value={replacement}
          onValue={setReplacement}
          onKeyDown={keys(replace)}
        />
        <button
          type="button"
          class="find-button find-wide"
          title="Replace this one and move to the next (Enter)"
          disabled={hits === 0}
          onClick={replace}
        >
          Replace
        </button>
        <button
          type="button"
          class="find-button find-wide"
          title="Every match, in the script and the pad"
          disabled={hits === 0 && message === null}
          onClick={all}
        >
          All
        </button>
      </div>
      <div class="find-row find-options">
        {(
          [
            ['Match case', matchCase, setMatchCase],
            ['Whole word', wholeWord, setWholeWord],
          ] as const
        ).map(([label, checked, set]) => (
          <label key={label}>
            <input
              type="checkbox"
              checked={checked}
              onChange={(event) => set((event.target as HTMLInputElement).checked)}
            />{' '}
            {label}
          </label>
        ))}
        {message !== null && <span class="find-message">{message}</span>}
      </div>
    </section>
  );
}
