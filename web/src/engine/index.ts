// The document engine, as the page sees it: synchronous functions over plain records,
// backed by the `core` WebAssembly module. Call `initEngine()` once before the app
// mounts; every function that calls the module throws until it has resolved. The engine's
// constant tables (element types, labels, capitals) are the build's copy of its own and
// need no module.
//
// This module and its siblings are the only ones that know about WebAssembly.

import type { CoreOperations } from '../../../build/generated/engine/coreOperations';
import { bindCore, type CoreCall } from './core';
import {
  ELEMENT_TYPES,
  TYPE_LABELS,
  type Analysis,
  type DualSide,
  type Element,
  type ElementInput,
  type ElementMarks,
  type ElementType,
  type EstimatedBreak,
  type OutlineEntry,
  type FountainBody,
  type HistoryEntry,
  type ImportedText,
  type IndexEntry,
  type InputMode,
  type MarkedChanges,
  type RevisionSetLook,
  type Revisions,
  type LegacySingle,
  type OpenedText,
  type PulsePlan,
  type ReadScript,
  type ScriptDocument,
  type Sidecar,
  type TitlePage,
  type Version,
  type WordConversion,
} from './types';

export * from './types';

let core: CoreCall | null = null;
let loading: Promise<void> | null = null;

/** Instantiates the core module once; later calls return the same promise. */
export function initEngine(): Promise<void> {
  loading ??= import('./browser')
    .then(async ({ loadCoreInBrowser }) => {
      core = bindCore(await loadCoreInBrowser());
    })
    .catch((error: unknown) => {
      // A failed load (the page went offline mid-fetch) may be tried again.
      loading = null;
      throw error;
    });
  return loading;
}

/** Instantiates the core module from its bytes (for Node, where the loader cannot fetch). */
export async function initEngineForNode(wasmBytes: Uint8Array): Promise<void> {
  const { loadCoreFromBytes } = await import('./node');
  core = bindCore(await loadCoreFromBytes(wasmBytes));
  loading = Promise.resolve();
}

export function engineReady(): boolean {
  return core !== null;
}

// Each operation's name, arguments and result are declared once, beside its C++ code; the
// build writes CoreOperations from that declaration, so a call that names an operation or
// an argument the module does not have fails the type check.
function call<K extends keyof CoreOperations>(
  op: K,
  args: CoreOperations[K]['args'],
): CoreOperations[K]['result'] {
  if (core === null) throw new Error('engine not ready');
  return core(op, args) as CoreOperations[K]['result'];
}

// ---- Fountain -------------------------------------------------------------------------

/** Title page block and body; continued cues, and scene numbers when asked. */
/** With the scene numbers locked, numbers print and new scenes take their lettered ones. */
export function writeFountainFile(
  doc: {
    title: string;
    titlePage?: TitlePage;
    elements: readonly ElementInput[];
    sceneNumbersLocked?: true;
  },
  sceneNumbers = false,
): string {
  return call('writeFountainFile', {
    ...pick(doc),
    sceneNumbers,
    sceneNumbersLocked: doc.sceneNumbersLocked === true,
  });
}

export function readFountainFile(text: string): ReadScript {
  return call('readFountainFile', { text });
}

export function writeFountainBody(elements: readonly ElementInput[]): FountainBody {
  return call('writeFountainBody', { elements });
}

export function readFountainBody(fountain: string, sidecar?: Sidecar | null): Element[] {
  return call('readFountainBody', { fountain, sidecar: sidecar ?? null });
}

// ---- Final Draft and plain text -------------------------------------------------------

export function writeFdx(doc: {
  title: string;
  titlePage?: TitlePage;
  elements: readonly ElementInput[];
}): string {
  return call('writeFdx', pick(doc));
}

/** The document as Final Draft keeps it, with its revision sets, marks and locks. */
export function writeFdxDocument(document: ScriptDocument): string {
  return call('writeFdxDocument', { document });
}

export function writePlainText(
  doc: {
    title: string;
    titlePage?: TitlePage;
    elements: readonly ElementInput[];
    sceneNumbersLocked?: true;
  },
  sceneNumbers = false,
): string {
  return call('writePlainText', {
    ...pick(doc),
    sceneNumbers,
    sceneNumbersLocked: doc.sceneNumbersLocked === true,
  });
}

// ---- Project file, records, library ---------------------------------------------------

/**
 * The project file text for a script. `versions` (in any order; written oldest first)
 * become its history; when omitted, the document's own `history` is written.
 * `modified` is the export time (ISO, now when omitted).
 */
export function writeProjectFile(
  doc: ScriptDocument,
  id: string,
  versions?: readonly Version[],
  modified: string = new Date().toISOString(),
): string {
  return call('writeProjectFile', { document: doc, id, versions: versions ?? null, modified });
}

/** Each history entry as a version (Fountain body and language map), for the version store. */
export function versionsFromHistory(history: readonly HistoryEntry[]): Version[] {
  return call('versionsFromHistory', { history });
}

/** Classifies a text by name and signature and reads it with the matching reader. */
export function openText(name: string, text: string): OpenedText {
  return call('openText', { name, text });
}

/**
 * Reads an imported text and builds its library record under `id`, saved at `time`: the
 * document comes back as the record holds it.
 */
export function importText(name: string, text: string, id: string, time: string): ImportedText {
  return call('importText', { name, text, id, time });
}

/** The document of a stored record's text, or null when it is not a script record. */
export function readRecord(stored: string): ScriptDocument | null {
  return call('readRecord', { stored });
}

/**
 * The compact JSON text to store under "fennel.docs." + id. `stored` is the text
 * currently under that key (its `created` and further keys are kept), `time` the
 * save's ISO time.
 */
export function buildRecord(
  id: string,
  doc: ScriptDocument,
  time: string,
  stored: string | null = null,
): string {
  return saveRecord(id, doc, time, stored).record;
}

/** `buildRecord` and `indexEntry` of one save, with the document sent across once. */
export function saveRecord(
  id: string,
  doc: ScriptDocument,
  time: string,
  stored: string | null,
): { record: string; entry: IndexEntry } {
  return call('saveRecord', { id, document: doc, time, stored });
}

export function indexEntry(id: string, doc: ScriptDocument, time: string): IndexEntry {
  return call('indexEntry', { id, document: doc, time });
}

/** A record in the older `fountain` + `sidecar` shape, or null. */
export function readLegacyRecord(stored: string): ScriptDocument | null {
  return call('readLegacyRecord', { stored });
}

/** The legacy single-script key's value, as the start-up migration takes it, or null. */
export function readLegacySingle(stored: string): LegacySingle | null {
  return call('readLegacySingle', { stored });
}

export function fileNameStem(title: string): string {
  return call('fileNameStem', { title });
}

export function newScriptId(): string {
  return call('newScriptId', {});
}

// ---- Model rules ----------------------------------------------------------------------

export function newElementId(): string {
  return call('newElementId', {});
}

export function makeIdsUnique(elements: readonly ElementInput[]): Element[] {
  return call('makeIdsUnique', { elements });
}

/**
 * `makeIdsUnique` of elements the engine has read already, without sending their texts
 * across: the rule reads only the ids, so a long script crosses as its ids alone and each
 * element takes back the id answered for it.
 */
export function withUniqueIds(elements: readonly Element[]): Element[] {
  const answered = makeIdsUnique(elements.map(({ id }) => ({ id, type: 'action', text: '' })));
  if (answered.length !== elements.length) return makeIdsUnique(elements);
  return elements.map((element, i) => {
    const { id } = answered[i]!;
    return id === element.id ? element : { ...element, id };
  });
}

/** The blank script's element list: one empty scene heading. */
export function blankElements(): Element[] {
  return call('blankElements', {});
}

// The type table is the engine's, written into the page by the build: no call needed.
export function isElementType(key: string): key is ElementType {
  return (ELEMENT_TYPES as readonly string[]).includes(key);
}

export function labelOfType(type: ElementType): string {
  return TYPE_LABELS[type];
}

/** Each text trimmed and upper-cased as names are compared: "Ravi " and "RAVI" share a key. */
export function nameKeys(texts: readonly string[]): string[] {
  return call('nameKeys', { texts });
}

export function cleanTitlePage(page: TitlePage): TitlePage {
  return call('cleanTitlePage', { titlePage: page });
}

export function titlePageIsEmpty(page: TitlePage | null | undefined): boolean {
  return call('titlePageIsEmpty', { titlePage: page ?? null });
}

export function padIsEmpty(pad: readonly ElementInput[] | null | undefined): boolean {
  return call('padIsEmpty', { pad: pad ?? null });
}

export function isSeparated(previous: ElementType | null, current: ElementType): boolean {
  return call('isSeparated', { previous, current });
}

export function speechBlockCue(elements: readonly ElementInput[], index: number): number | null {
  return call('speechBlockCue', { elements, index });
}

/** One entry per element: its column in a dual-dialogue pair, or null. */
export function dualPairing(elements: readonly ElementInput[]): (DualSide | null)[] {
  return call('dualPairing', { elements });
}

export function prepareForOutput(
  elements: readonly ElementInput[],
  sceneNumbers: boolean,
): Element[] {
  return call('prepareForOutput', { elements, sceneNumbers });
}

export function lineEstimate(elements: readonly ElementInput[]): number {
  return call('lineEstimate', { elements });
}

/** The status line's figures from line counts, until the layout engine has laid the script out. */
export interface PageEstimates {
  /** Estimated page breaks plus one. */
  pages: number;
  /** The page estimate, one page a minute. */
  minutes: number;
}

export function pageEstimates(elements: readonly ElementInput[]): PageEstimates {
  return { pages: estimatedPageBreaks(elements).length + 1, minutes: pageEstimate(elements) };
}

/** Pages (= minutes), never below 1. */
export function pageEstimate(elements: readonly ElementInput[]): number {
  return call('pageEstimate', { elements });
}

export function estimatedPageBreaks(elements: readonly ElementInput[]): EstimatedBreak[] {
  return call('estimatedPageBreaks', { elements });
}

/** The printed scenes with their numbers and the section lines, in order. */
export function scriptOutline(
  elements: readonly ElementInput[],
  sceneNumbersLocked?: boolean,
): OutlineEntry[] {
  return call('scriptOutline', { elements, sceneNumbersLocked });
}

// ---- Revisions ------------------------------------------------------------------------

/** The name and colour of the set at `index` of the sequence (0 White, 1 Blue, …). */
export function revisionSet(index: number): RevisionSetLook {
  return call('revisionSet', { index });
}

/** `after` with each inserted or changed element marked with `set` (other marks kept), and
 * `deletedBefore` where elements of `before` went. */
export function markChanges(
  before: readonly ElementInput[],
  after: readonly ElementInput[],
  set: number,
): MarkedChanges {
  return call('markChanges', { before, after, set });
}

/** Every printed heading with its current number written on it. */
export function lockSceneNumbers(elements: readonly ElementInput[]): Element[] {
  return call('lockSceneNumbers', { elements });
}

/** Written numbers cleared and OMITTED headings removed. */
export function unlockSceneNumbers(elements: readonly ElementInput[]): Element[] {
  return call('unlockSceneNumbers', { elements });
}

/** While numbers are locked: the numbered scenes of `before` that `after` lost come back
 * as OMITTED headings with their numbers. */
export function keepOmittedScenes(
  before: readonly ElementInput[],
  after: readonly ElementInput[],
): Element[] {
  return call('keepOmittedScenes', { before, after });
}

/** Style bits of a mark span's code, and the two kinds of unprinted text. */
export const MARK_ITALIC = 1;
export const MARK_BOLD = 2;
export const MARK_UNDERLINE = 4;
/** A mark sign: an emphasis star or underscore, an escape, a centred line's brackets, … */
export const MARK_SIGN = 8;
/** Inside a note or the boneyard. */
export const MARK_HIDDEN = 16;

/** The presentation marks of each element as written; null where an element holds none. */
export function presentationMarks(elements: readonly ElementInput[]): (ElementMarks | null)[] {
  return call('presentationMarks', { elements });
}

// ---- Typing ---------------------------------------------------------------------------

/**
 * The conversion of the Latin word that ends `text` in `mode`, or null. With `typed`, only
 * when that text is a single word-ending character.
 */
export function translitBefore(
  text: string,
  mode: InputMode,
  typed?: string,
  digits?: boolean,
): WordConversion | null {
  return call('translitBefore', { text, mode, typed, digits });
}

/** The language code of the first Tamil, Malayalam, Devanagari, Kannada or Telugu letter. */
export function scriptLanguage(text: string): string | null {
  return call('scriptLanguage', { text });
}

// ---- Analysis -------------------------------------------------------------------------

/** Speakers, scenes, locations, dialogue by language, dialogue against action. */
/** With the script's revision sets, the analysis counts the elements each marks. */
export function analyzeScript(elements: readonly ElementInput[], revisions?: Revisions): Analysis {
  return call('analyze', { elements, revisions });
}

/** A cue without its last parenthesised extension, trimmed: "RAVI (V.O.)" gives "RAVI". */
export function cueBaseName(cue: string): string {
  return call('cueBaseName', { cue });
}

/** A length in eighths of a page as a production board writes it: "1 3/8", "4/8", "2". */
export function eighthsText(eighths: number): string {
  return call('eighthsText', { eighths });
}

/** "English", "Tamil", …; other codes as they stand; null is "Unset". */
export function languageName(lang: string | null): string {
  return call('languageName', { lang });
}

/** The words never marked in this script: its speakers, locations and title-page names. */
export function spellExemptions(
  elements: readonly ElementInput[],
  title: string,
  titlePage: TitlePage | null,
): string[] {
  return call('spellExemptions', { elements, title, titlePage });
}

function pick(doc: { title: string; titlePage?: TitlePage; elements: readonly ElementInput[] }): {
  title: string;
  titlePage: TitlePage | null;
  elements: readonly ElementInput[];
} {
  return { title: doc.title, titlePage: doc.titlePage ?? null, elements: doc.elements };
}

// ---- Usage pulse ----------------------------------------------------------------------

/** The look a pulse reports: the view settings' ids. */
export interface PulseLook {
  theme: string;
  mode: string;
  layout: string;
}

/** Whether to send a pulse on the local date `day`, given the stored pulse record. */
export function planPulse(
  stored: string | null,
  day: Date,
  look: PulseLook,
  platform: string,
): PulsePlan {
  return call('planPulse', {
    stored: stored ?? '',
    year: day.getFullYear(),
    month: day.getMonth() + 1,
    date: day.getDate(),
    theme: look.theme,
    mode: look.mode,
    layout: look.layout,
    platform,
  });
}

/** The pulse record to store after turning the pulse on or off. */
export function switchPulse(stored: string | null, on: boolean): string {
  return call('switchPulse', { stored: stored ?? '', on });
}

export function pulseOn(stored: string | null): boolean {
  return call('pulseOn', { stored: stored ?? '' });
}
