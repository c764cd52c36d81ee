/**
 * The element editor as a component: created once on mount, destroyed on unmount. Later
 * changes of its inputs do not rebuild it; the callbacks are always used in their latest form.
 */
import { useEffect, useRef } from 'preact/hooks';
import type { Element } from '../engine/types';
import {
  ElementEditor,
  hostClass,
  type EditorCallbacks,
  type HostKind,
  type InputMode,
} from './editor';
import './editor.css';
import './revisionBars.css';

export interface ElementEditorProps extends EditorCallbacks {
  initial: readonly Element[];
  onReady?: (editor: ElementEditor) => void;
  autofocus?: boolean;
  host?: HostKind;
  pageMarks?: boolean;
  inputMode?: InputMode;
  nativeDigits?: boolean;
  /** Names the scrolling area for assistive technology and lets the keyboard reach it. */
  label?: string;
}

export function ElementEditorView(props: ElementEditorProps) {
  const mount = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const initial = latest.current;
    const editor = new ElementEditor(mount.current!, {
      initial: initial.initial,
      callbacks: () => latest.current,
      pageMarks: initial.pageMarks ?? (initial.host ?? 'script') === 'script',
      inputMode: initial.inputMode,
      nativeDigits: initial.nativeDigits,
    });
    initial.onReady?.(editor);
    // Taking the focus lays the page out. Taken in the frame's own callback, that layout is
    // the one painted, and the task that made the editor ends sooner.
    const frame =
      (initial.autofocus ?? true) && typeof requestAnimationFrame === 'function'
        ? requestAnimationFrame(() => editor.focus())
        : null;
    if (frame === null && (initial.autofocus ?? true)) editor.focus();
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      editor.destroy();
    };
  }, []);

  return (
    <div
      class={hostClass(props.host ?? 'script')}
      role={props.label ? 'region' : undefined}
      aria-label={props.label}
      tabIndex={props.label ? -1 : undefined}
    >
      <div ref={mount} />
    </div>
  );
}
