/**
 * The private pad: a second element editor on a sheet over the script, for notes and
 * discarded scenes that never leave the machine with the script. While it is open it is the
 * screen's active editor.
 */
import { useEffect, useRef } from 'preact/hooks';
import { ElementEditorView } from '../../editor/elementEditor';
import type { ElementEditor, EditorCallbacks, InputMode } from '../../editor/editor';
import type { Element } from '../../engine/types';
import { isEscapeHandled, markEscapeHandled } from '../../host/escape';
import { SheetFrame } from './sheet';
import './sheets.css';

export interface PadSheetProps {
  /** The pad as last reported; the editor is created from it each time the sheet opens. */
  pad: readonly Element[];
  closing: boolean;
  onClose: () => void;
  onChange: NonNullable<EditorCallbacks['onChange']>;
  /** Hands the screen the live pad editor, and null once it is gone. */
  onEditor: (editor: ElementEditor | null) => void;
  suggestionKey?: EditorCallbacks['suggestionKey'];
  typewriter: () => boolean;
  inputMode?: InputMode;
  nativeDigits?: boolean;
  autofocus: boolean;
}

/** Escape closes the pad unless something inside (the suggestion list) already used it. */
export function padEscape(event: KeyboardEvent, close: () => void): void {
  if (event.key !== 'Escape' || isEscapeHandled(event)) return;
  markEscapeHandled(event);
  close();
}

export function PadSheet(props: PadSheetProps) {
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => () => latest.current.onEditor(null), []);
  return (
    <SheetFrame
      kind="pad"
      label="Private pad"
      closeLabel="Close pad"
      closeTitle="Close pad (Esc)"
      closing={props.closing}
      onClose={props.onClose}
      onKeyDown={(event) => padEscape(event, props.onClose)}
    >
      <p class="sheet-note">Private pad. Never exported, never shared, never part of the script.</p>
      <ElementEditorView
        initial={props.pad}
        host="pad"
        pageMarks={false}
        inputMode={props.inputMode}
        nativeDigits={props.nativeDigits}
        autofocus={props.autofocus}
        typewriter={props.typewriter}
        suggestionKey={(key) => props.suggestionKey?.(key) ?? false}
        onChange={props.onChange}
        onReady={props.onEditor}
      />
    </SheetFrame>
  );
}
