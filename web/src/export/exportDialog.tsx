/**
 * The export dialog: a format, a file name, and Export. Each opening starts from the
 * suggested name, PDF and the paper of the view settings; the dialog reports the full file
 * name, the format and the paper (which only a PDF uses).
 */
import { useState } from 'preact/hooks';
import { Modal } from '../host/dialogs';
import { PAPERS } from '../host/papers';
import type { Paper, RevisionChoice } from '../engine/layout/types';
import './exportDialog.css';
import {
  exportFileName,
  formatRow,
  initialFieldName,
  kFormats,
  type ExportFormat,
} from './formats';

const kRevisionChoice: readonly { id: RevisionChoice; label: string }[] = [
  { id: 'current', label: 'Current set' },
  { id: 'all', label: 'All sets' },
  { id: 'none', label: 'None' },
];

export interface ExportDialogProps {
  suggestedName: string;
  choosesDestination: boolean;
  paper: Paper;
  /** The script has revision sets, so a PDF asks which of their marks it prints. */
  revisions?: boolean;
  onExport: (
    fileName: string,
    format: ExportFormat,
    paper: Paper,
    /** Which revision marks a PDF prints; said only where the dialog asked. */
    revisions?: RevisionChoice,
  ) => void;
  onCancel: () => void;
  /** A PDF is being made: Export waits, Cancel abandons it. */
  making?: boolean;
}

export function ExportDialog(props: ExportDialogProps) {
  const [field, setField] = useState(() => initialFieldName(props.suggestedName));
  const [format, setFormat] = useState<ExportFormat>('pdf');
  const [paper, setPaper] = useState(props.paper);
  const [revisions, setRevisions] = useState<RevisionChoice>('current');
  const fileName = exportFileName(field, format);

  const submit = () => {
    if (fileName === null || props.making) return;
    if (format === 'pdf' && props.revisions === true) {
      props.onExport(fileName, format, paper, revisions);
    } else {
      props.onExport(fileName, format, paper);
    }
  };

  return (
    <Modal role="dialog" class="export-dialog" label="Export screenplay" onDismiss={props.onCancel}>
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
      {format === 'pdf' && (
        <div role="radiogroup" aria-label="Paper" class="export-paper">
          <span>Paper</span>
          {PAPERS.map((row) => (
            <label key={row.id}>
              <input
                type="radio"
                name="export-paper"
                value={row.id}
                checked={paper === row.id}
                onChange={() => setPaper(row.id)}
              />{' '}
              {row.label}
            </label>
          ))}
        </div>
      )}
      {format === 'pdf' && props.revisions === true && (
        <div role="radiogroup" aria-label="Revision marks" class="export-paper export-revisions">
          <span>Revision marks</span>
          {kRevisionChoice.map((row) => (
            <label key={row.id}>
              <input
                type="radio"
                name="export-revisions"
                value={row.id}
                checked={revisions === row.id}
                onChange={() => setRevisions(row.id)}
              />{' '}
              {row.label}
            </label>
          ))}
        </div>
      )}
      <label class="export-name">
        <span>File name</span>
        <span class="export-name-row">
          <input
            type="text"
            name="export-file-name"
            data-autofocus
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
          disabled={fileName === null || props.making === true}
          onClick={submit}
        >
          {props.making ? 'Making the PDF…' : 'Export'}
        </button>
      </div>
    </Modal>
  );
}
