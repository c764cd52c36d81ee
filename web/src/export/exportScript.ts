/**
 * Turns the open script into the chosen format and saves it. Text formats say nothing
 * afterwards; a PDF answers with the message to show, or null.
 */
import { writeFdxDocument, writeFountainFile, writePlainText, writeProjectFile } from '../engine';
import type { ScriptDocument, Version } from '../engine/types';
import type { LayoutEngine } from '../engine/layout';
import type { Paper, RevisionChoice } from '../engine/layout/types';
import { formatRow, type ExportFormat } from './formats';
import { errorText } from '../engine/errorText';
import { saveBytes, saveText, type SaveResult, type SaveSetting } from './save';

export const kPdfUnsupported =
  'This version of the app cannot save a PDF yet — install the latest one, or export from fennel in a browser.';

/** The layout engine could not be had: its module or its fonts did not arrive. */
export function engineNotLoadedMessage(error: unknown): string {
  return `The PDF could not be made — the layout engine did not load (${errorText(error)}). Check the connection and try again.`;
}

/** The engine loaded but failed while it laid out or wrote the PDF. */
export function pdfFailedMessage(error: unknown): string {
  return `The PDF could not be made — the layout engine failed: ${errorText(error)}`;
}

/** The file was made but not written where the writer asked. */
export function saveFailedMessage(what: string, error: unknown): string {
  const reason = errorText(error);
  return reason === '' ? `${what} could not be saved.` : `${what} could not be saved: ${reason}`;
}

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
  /** Which revision sets' marks the PDF prints; the current set's when not said. */
  revisions?: RevisionChoice;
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
  const doc = {
    title: document.title,
    titlePage: document.titlePage,
    elements: document.elements,
    sceneNumbersLocked: document.sceneNumbersLocked,
  };
  switch (format) {
    case 'fountain':
      return writeFountainFile(doc, numbers);
    case 'fdx':
      // Final Draft keeps the revision sets, marks and locks as well.
      return writeFdxDocument(document);
    case 'txt':
      return writePlainText(doc, numbers);
    case 'fennel':
      // The engine stamps the application's name and version itself.
      return writeProjectFile(document, input.id, input.versions?.() ?? []);
  }
}

/**
 * Makes and saves the file. Answers the message to show afterwards, or null; a failure is a
 * message that says which step failed and why, never an exception.
 */
export async function exportScript(
  format: ExportFormat,
  fileName: string,
  input: ExportInput,
  setting: SaveSetting,
  engine: () => Promise<LayoutEngine>,
  onStep: (step: PdfStep, page?: number) => boolean = () => true,
): Promise<string | null> {
  if (format !== 'pdf') {
    let text: string;
    try {
      text = exportText(format, input);
    } catch (error) {
      return `The ${formatRow(format).label} file could not be made: ${errorText(error)}`;
    }
    try {
      await saveText(setting, fileName, text);
    } catch (error) {
      return saveFailedMessage(`The ${formatRow(format).label} file`, error);
    }
    return null;
  }
  onStep('engine');
  let layout: LayoutEngine;
  let scriptFields: (document: ScriptDocument) => object;
  try {
    layout = await engine();
    ({ scriptFields } = await import('../engine/layout'));
  } catch (error) {
    return engineNotLoadedMessage(error);
  }
  const { document } = input;
  let bytes: Uint8Array;
  try {
    onStep('layout');
    bytes = await layout.pdf(
      document.elements,
      {
        title: document.title,
        titlePage: document.titlePage ?? null,
        numbers: input.numbers,
        paper: input.paper,
        ...scriptFields(document),
        ...(document.revisions && { revisions: input.revisions ?? 'current' }),
      },
      (page) => onStep('layout', page),
    );
  } catch (error) {
    return pdfFailedMessage(error);
  }
  if (!onStep('save')) return null;
  let result: SaveResult;
  try {
    result = await saveBytes(setting, fileName, bytes, 'application/pdf');
  } catch (error) {
    return saveFailedMessage('The PDF', error);
  }
  if (result === 'unsupported') return kPdfUnsupported;
  if (result === 'cancelled') return null;
  try {
    return missingScriptsMessage(await layout.missingScripts());
  } catch (error) {
    return `Saved. The layout engine could not say which scripts lack a font: ${errorText(error)}`;
  }
}
