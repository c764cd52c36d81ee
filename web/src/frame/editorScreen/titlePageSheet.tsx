/**
 * The title page sheet: the script's title and the title page record the exports open with.
 * Each field keeps exactly what was typed into it; trimming and dropping blank fields happen
 * when the record is written.
 */
import { useEffect, useRef } from 'preact/hooks';
import type { TitlePage, TitlePageField } from '../../engine/types';
import { markEscapeHandled } from '../../host/escape';
import { SheetFrame } from './sheet';
import './sheets.css';

export interface TitlePageSheetProps {
  title: string;
  titlePage: TitlePage;
  closing: boolean;
  onClose: () => void;
  onTitle: (title: string) => void;
  onField: (field: TitlePageField, text: string) => void;
  autofocus: boolean;
}

/** The record with one field set to the whole typed text, untrimmed, even when empty. */
export function withField(page: TitlePage, field: TitlePageField, text: string): TitlePage {
  return { ...page, [field]: text };
}

/** Escape anywhere in the sheet closes it and nothing else. */
export function titlePageEscape(event: KeyboardEvent, close: () => void): void {
  if (event.key !== 'Escape') return;
  markEscapeHandled(event);
  close();
}

interface FieldSpec {
  field: TitlePageField;
  label: string;
  placeholder: string;
  rows?: number;
  /** One line of text that wraps onto more when it is longer than the field is wide. */
  wraps?: boolean;
}

const kCentre: FieldSpec[] = [
  { field: 'credit', label: 'Credit', placeholder: 'Written by' },
  { field: 'author', label: 'Author', placeholder: 'Author' },
  { field: 'source', label: 'Source', placeholder: 'Based on…' },
];
const kContact: FieldSpec = {
  field: 'contact',
  label: 'Contact',
  placeholder: 'Contact\nName, email, phone',
  rows: 3,
};
const kRight: FieldSpec[] = [
  { field: 'draftDate', label: 'Draft date', placeholder: 'Draft date', wraps: true },
  { field: 'copyright', label: 'Copyright', placeholder: 'Copyright', wraps: true },
];
const kNotes: FieldSpec = {
  field: 'notes',
  label: 'Notes',
  placeholder: 'Notes — not printed on the page, kept in the file',
  rows: 2,
};

const typed = (event: Event) =>
  (event.currentTarget as HTMLInputElement | HTMLTextAreaElement).value;

export function TitlePageSheet(props: TitlePageSheetProps) {
  const titleField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    // The sheet opens at its top, its close button in view, whatever the focus would scroll to.
    if (props.autofocus) titleField.current?.focus({ preventScroll: true });
    const backdrop = titleField.current?.closest('.sheet-backdrop');
    if (backdrop) backdrop.scrollTop = 0;
  }, []);

  const field = (spec: FieldSpec) => {
    const common = {
      class: `tp-field tp-${spec.field}`,
      'aria-label': spec.label,
      placeholder: spec.placeholder,
      spellcheck: false,
      value: props.titlePage[spec.field] ?? '',
      onInput: (event: Event) => props.onField(spec.field, typed(event)),
    };
    if (spec.wraps) {
      return (
        <textarea
          key={spec.field}
          rows={1}
          {...common}
          class={`${common.class} tp-wraps`}
          // Still one line: Enter adds no line break.
          onKeyDown={(event) => event.key === 'Enter' && event.preventDefault()}
        />
      );
    }
    return spec.rows ? (
      <textarea key={spec.field} rows={spec.rows} {...common} />
    ) : (
      <input key={spec.field} type="text" {...common} />
    );
  };

  return (
    <SheetFrame
      kind="title-page"
      label="Title page"
      closeLabel="Close title page"
      closeTitle="Close (Esc)"
      closing={props.closing}
      onClose={props.onClose}
      onKeyDown={(event) => titlePageEscape(event, props.onClose)}
    >
      <p class="sheet-note">Title page. Goes out with every export.</p>
      <div class="tp-lead" aria-hidden="true" />
      <div class="tp-centre">
        <input
          ref={titleField}
          type="text"
          class="tp-field tp-title"
          aria-label="Title"
          placeholder="TITLE"
          spellcheck={false}
          value={props.title}
          onInput={(event) => props.onTitle(typed(event))}
        />
        {kCentre.map(field)}
      </div>
      <div class="tp-gap" aria-hidden="true" />
      <div class="tp-foot">
        {field(kContact)}
        <div class="tp-right">{kRight.map(field)}</div>
      </div>
      <div class="tp-notes">{field(kNotes)}</div>
    </SheetFrame>
  );
}
