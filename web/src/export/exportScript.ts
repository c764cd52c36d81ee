/**
 * Turns the open script into the chosen format and saves it. Text formats say nothing
 * afterwards; a PDF answers with the message to show, or null.
 */
import { writeFdx, writeFountainFile, writePlainText, writeProjectFile } from '../engine';
import type { ScriptDocument, Version } from '../engine/types';
import type { LayoutEngine } from '../engine/layout';
import type { Paper } from '../engine/layout/types';
import type { ExportFormat } from './formats';
import { SaveFailed, saveBytes, saveText, type SaveSetting } from './save';

export const kPdfUnsupported =
  'This version of the app cannot save a PDF yet — install the latest one, or export from fennel in a browser.';
export const kPdfFailed =
  'The PDF could not be made — the layout engine did not load. Check the connection and try again.';

export function missingScriptsMessage(scripts: readonly string[]): string | null {
  if (scripts.length === 0) return null;
  return `Saved. ${scripts.join(' and ')} text is in the PDF as empty boxes — the engine does not carry a font for it yet.`;
}

export interface ExportInput {
  id: string;
  document: ScriptDocument;
  numbers: boolean;
  /** The PDF's paper. */
  paper: Paper;
  /** The script's versions, which a project file carries as its history. */
  versions?: () => readonly Version[];
  /** The engine's page count when it has laid the script out, for the progress line. */
  pages?: number | null;
}

/**
 * The steps of making a PDF, reported as each begins (the layout again with each page it has
 * laid out); answering false abandons the PDF.
 */
export type PdfStep = 'engine' | 'layout' | 'save';

/** The text of a text format, from the engine's writers. */
export function exportText(format: Exclude<ExportFormat, 'pdf'>, input: ExportInput): string {
  const { document, numbers } = input;
  const doc = { title: document.title, titlePage: document.titlePage, elements: document.elements };
  switch (format) {
    case 'fountain':
      return writeFountainFile(doc, numbers);
    case 'fdx':
      return writeFdx(doc);
    case 'txt':
      return writePlainText(doc, numbers);
    case 'fennel':
      // The engine stamps the application's name and version itself.
      return writeProjectFile(document, input.id, input.versions?.() ?? []);
  }
}

export async function exportScript(
  format: ExportFormat,
  fileName: string,
  input: ExportInput,
  setting: SaveSetting,
  engine: () => Promise<LayoutEngine>,
  onStep: (step: PdfStep, page?: number) => boolean = () => true,
): Promise<string | null> {
  if (format !== 'pdf') {
    await saveText(setting, fileName, exportText(format, input));
    return null;
  }
  try {
    onStep('engine');
    const layout = await engine();
    const { document } = input;
    onStep('layout');
    const bytes = await layout.pdf(
      document.elements,
      {
        title: document.title,
        titlePage: document.titlePage ?? null,
        numbers: input.numbers,
        paper: input.paper,
      },
      (page) => onStep('layout', page),
    );
    if (!onStep('save')) return null;
    const result = await saveBytes(setting, fileName, bytes, 'application/pdf');
    if (result === 'unsupported') return kPdfUnsupported;
    if (result === 'cancelled') return null;
    return missingScriptsMessage(await layout.missingScripts());
  } catch (error) {
    if (error instanceof SaveFailed) {
      return error.message === ''
        ? 'The PDF could not be saved.'
        : `The PDF could not be saved: ${error.message}`;
    }
    return kPdfFailed;
  }
}
