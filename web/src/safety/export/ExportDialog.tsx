/**
 * The export dialog: a format, a file name, and Export. Each opening starts from the
 * suggested name and PDF; the dialog reports the full file name and the format.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import { markEscapeHandled } from '../../app/escape';
import './exportDialog.css';
import {
  exportFileName,
  formatRow,
  initialFieldName,
  kFormats,
  type ExportFormat,
} from './formats';

export interface ExportDialogProps {
  suggestedName: string;
  choosesDestination: boolean;
  onExport: (fileName: string, format: ExportFormat) => void;
  onCancel: () => void;
}

export function ExportDialog(props: ExportDialogProps) {
  const [field, setField] = useState(() => initialFieldName(props.suggestedName));
  const [format, setFormat] = useState<ExportFormat>('pdf');
  const ref = useRef<HTMLDialogElement>(null);
  const fileName = exportFileName(field, format);

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal?.();
    dialog.querySelector<HTMLInputElement>('input[name="export-file-name"]')?.focus();
    return () => dialog.close?.();
  }, []);

  const submit = () => {
    if (fileName !== null) props.onExport(fileName, format);
  };

  return (
    <dialog
      ref={ref}
      class="modal export-dialog"
      role="dialog"
      aria-modal="true"
      aria-label="Export screenplay"
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        markEscapeHandled(event);
        props.onCancel();
      }}
      onCancel={(event) => event.preventDefault()}
      onClick={(event) => {
        const dialog = ref.current;
        if (!dialog || event.target !== dialog) return;
        const box = dialog.getBoundingClientRect();
        const inside =
          event.clientX >= box.left &&
          event.clientX <= box.right &&
          event.clientY >= box.top &&
          event.clientY <= box.bottom;
        if (!inside) props.onCancel();
      }}
    >
      <div class="modal-body">
        <h2>Export a copy</h2>
        <div role="radiogroup" aria-label="Format" class="export-formats">
          {kFormats.map((row) => (
            <label key={row.id} class="export-format">
              <input
                type="radio"
                name="export-format"
                value={row.id}
                checked={format === row.id}
                onChange={() => setFormat(row.id)}
              />
              <span class="export-format-text">
                <b>{row.label}</b> <span class="export-extension">{row.extension}</span>
                <span class="export-note">{row.note}</span>
              </span>
            </label>
          ))}
        </div>
        <label class="export-name">
          <span>File name</span>
          <span class="export-name-row">
            <input
              type="text"
              name="export-file-name"
              spellcheck={false}
              value={field}
              onInput={(event) => setField((event.target as HTMLInputElement).value)}
              onKeyDown={(event) => {
                if (event.key !== 'Enter') return;
                event.preventDefault();
                submit();
              }}
            />
            <span class="export-extension" data-export-extension>
              {formatRow(format).extension}
            </span>
          </span>
        </label>
        <p class="export-destination">
          {props.choosesDestination
            ? "You'll choose the folder next."
            : 'This browser saves to its downloads folder. Chrome or Edge can ask where — so can the desktop app.'}
        </p>
        <div class="modal-actions">
          <button type="button" class="button" onClick={props.onCancel}>
            Cancel
          </button>
          <button
            type="button"
            class="button primary"
            disabled={fileName === null}
            onClick={submit}
          >
            Export
          </button>
        </div>
      </div>
    </dialog>
  );
}
