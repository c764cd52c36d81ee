/**
 * The five export formats in the order the dialog lists them, and the file-name rules of the
 * dialog's field.
 */

export type ExportFormat = 'pdf' | 'fountain' | 'fdx' | 'txt' | 'fennel';

export interface FormatRow {
  id: ExportFormat;
  extension: string;
  label: string;
  note: string;
}

export const kFormats: readonly FormatRow[] = [
  {
    id: 'pdf',
    extension: '.pdf',
    label: 'PDF',
    note: 'The pages, as they will print: US Letter or A4, the same on every machine. Malayalam and Tamil are set and searchable.',
  },
  {
    id: 'fountain',
    extension: '.fountain',
    label: 'Fountain',
    note: "Plain text. Keeps every element and each line's language.",
  },
  {
    id: 'fdx',
    extension: '.fdx',
    label: 'Final Draft',
    note: 'For collaborators on Final Draft. Languages are not carried; elements and dual dialogue are.',
  },
  {
    id: 'txt',
    extension: '.txt',
    label: 'Plain text',
    note: 'Laid out with spaces, to read in an email. One way: it does not open back as a script.',
  },
  {
    id: 'fennel',
    extension: '.fennel',
    label: 'fennel project',
    note: 'Everything — the script, its languages, your pad and the version history. For a backup or another device of yours, not for sending to someone.',
  },
];

export function formatRow(id: ExportFormat): FormatRow {
  return kFormats.find((row) => row.id === id)!;
}

/** The field's first value: the suggested name without a last extension (a dot after the first character). */
export function initialFieldName(suggested: string): string {
  const dot = suggested.lastIndexOf('.');
  return dot > 0 ? suggested.slice(0, dot) : suggested;
}

/** The saved file's name, or null while the field holds nothing but spaces. */
export function exportFileName(field: string, format: ExportFormat): string | null {
  const name = field.trim();
  return name === '' ? null : name + formatRow(format).extension;
}

/** A file name's own extension, from its last dot; empty when it has none. */
export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return dot >= 0 ? fileName.slice(dot) : '';
}
