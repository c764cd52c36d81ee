// The records that cross the engine boundary. Field names are exactly those of the
// stored JSON: these types describe what the library, the project file and the
// readers produce, so they double as the shapes the store persists.

import {
  TITLE_PAGE_FIELDS as FIELDS,
  type ElementType,
} from '../../../build/generated/engine/tables';

// The engine's constant tables, written from its own by the build (wasm/tools/write_facade.cpp).
export * from '../../../build/generated/engine/tables';

/** The transliteration input mode: Latin letters as typed, Malayalam, Tamil, or Hindi,
 * Kannada and Telugu in ITRANS. */
export type InputMode = 'off' | 'ml' | 'ta' | 'hi' | 'kn' | 'te';

/** Converting the Latin word before a position: its length, what replaces it, and whether
 * the element takes the mode's language. */
export interface WordConversion {
  length: number;
  text: string;
  setsLanguage: boolean;
}

/** One paragraph of the script or of the pad. */
export interface Element {
  type: ElementType;
  text: string;
  /** Language code; null means unset. Never an empty string. */
  lang: string | null;
  /** Present and true only on a character cue that opens the right column of a pair. */
  dual?: boolean;
  /** Ten characters of [0-9a-z]; unique within one list when present. */
  id?: string;
  /** A scene heading's written scene number ("12A"); printed instead of the counted one. */
  number?: string;
  /** The id of the revision set that marks the element as inserted or changed. */
  revision?: number;
  /** The set whose revision deleted elements just before this one. */
  deletedBefore?: number;
}

/** An element as callers may hand it in: `lang` may be missing instead of null. */
export type ElementInput = Omit<Element, 'lang' | 'dual'> & {
  lang?: string | null;
  dual?: boolean;
};

/** An element as the library record stores it: id first, lang and dual only when set. */
export interface StoredElement {
  id: string;
  type: ElementType;
  text: string;
  lang?: string;
  dual?: true;
  number?: string;
  revision?: number;
  deletedBefore?: number;
}

/** An element of a project file's history: the stored form without an id. */
export interface HistoryElement {
  type: ElementType;
  text: string;
  lang?: string;
  dual?: true;
  number?: string;
}

/** Seven optional fields; a cleaned title page holds only non-blank, trimmed ones. */
export interface TitlePage {
  credit?: string;
  author?: string;
  source?: string;
  draftDate?: string;
  contact?: string;
  copyright?: string;
  notes?: string;
}

export type TitlePageField = keyof TitlePage;

/** The title page fields in canonical order, with the key the formats write. */
export const TITLE_PAGE_FIELDS: readonly { field: TitlePageField; label: string }[] = FIELDS;

/** One entry of a project file's version history, oldest first. */
export interface HistoryEntry {
  at: string;
  title: string;
  script: HistoryElement[];
}

/** One reissue of production pages. */
export interface RevisionSet {
  /** Unique within the script, from 1. */
  id: number;
  /** "Blue", "Double White". */
  name: string;
  /** "#8eb8e5". */
  color: string;
  /** "2026-12-16"; may be empty. */
  date: string;
}

/** A script's revision sets; absent from the document when there are none. */
export interface Revisions {
  sets: RevisionSet[];
  /** The set new changes are marked with; absent when revision mode is off. */
  current?: number;
  /** The set whose revision deleted the script's last elements. */
  deletedAtEnd?: number;
}

/** The name and colour of a set of the sequence (`revisionSet`). */
export interface RevisionSetLook {
  name: string;
  color: string;
}

/** What `markChanges` answers: the new draft marked, and a deletion at its very end. */
export interface MarkedChanges {
  elements: Element[];
  deletedAtEnd: number | null;
}

/** The page breaks kept when the pages were locked: made and read by the layout module only. */
export type LockedPages = readonly unknown[];

/** The in-memory screenplay moving between the library, the editor, readers and writers. */
export interface ScriptDocument {
  title: string;
  /** Absent when empty. */
  titlePage?: TitlePage;
  elements: Element[];
  /** The private pad; absent when empty. */
  pad?: Element[];
  /** Revision sets; absent when there are none. */
  revisions?: Revisions;
  /** Present and true while scene numbers are locked. */
  sceneNumbersLocked?: true;
  /** Present while pages are locked; the layout module's own form. */
  lockedPages?: LockedPages;
  /**
   * Top-level keys of a read file or record that this version does not know, with their
   * values, in the order read. Carried into the library record on save.
   */
  extra?: Record<string, unknown>;
  /** Only on documents read from a project file that had versions. */
  history?: HistoryEntry[];
}

/** The language map travelling beside Fountain body text: position → code. */
export interface Sidecar {
  version: 1;
  lang: Record<string, string>;
  /** Position → revision set id, when any element is marked. */
  revision?: Record<string, number>;
  deletedBefore?: Record<string, number>;
  revisions?: Revisions;
  sceneNumbersLocked?: true;
  lockedPages?: LockedPages;
  /** The script's own spelling words, where the body text carries a whole script (a share). */
  words?: string[];
}

/** Fountain body text with its language map. */
export interface FountainBody {
  fountain: string;
  sidecar: Sidecar;
}

/** What the Fountain file reader and the Final Draft reader find. */
export interface ReadScript {
  /** Null when the text carried no title. */
  title: string | null;
  titlePage?: TitlePage;
  elements: Element[];
}

/** A kept version of a script (stored under "fennel.snaps." + id). */
export interface Version {
  at: string;
  title: string;
  fountain: string;
  sidecar: Sidecar;
}

/** A project file as read: its document (with `history`) and the file's own fields. */
export interface ProjectFile {
  document: ScriptDocument;
  id?: string;
  created?: string;
  modified?: string;
}

/** One script in the library index ("fennel.library.v1"). */
export interface IndexEntry {
  id: string;
  title: string;
  savedAt: string;
  scenes: number;
  elementCount: number;
  estMinutes: number;
  hidden?: true;
}

/** The value under "fennel.docs." + id. */
export interface ScriptRecord {
  format: 'fennel';
  version: number;
  id: string;
  title: string;
  created: string;
  modified: string;
  titlePage?: TitlePage;
  script: StoredElement[];
  pad?: StoredElement[];
  [further: string]: unknown;
}

/** The legacy single-script key ("fennel.doc.v1"), as the migration reads it. */
export interface LegacySingle {
  title: string;
  elements: Element[];
  /** The time to save the migrated script at, when the key held one. */
  savedAt?: string;
}

/** How an opened text was classified and what it read as. */
/**
 * A text imported as a new script: its document as the new record holds it (with the ids the
 * record gave its elements, and a project file's versions as `history`), the record and its
 * index entry.
 */
export type ImportedText =
  | { ok: true; document: ScriptDocument; record: string; entry: IndexEntry }
  | { ok: false; message: string };

export type OpenedText =
  | {
      ok: true;
      kind: 'project' | 'fdx' | 'fountain';
      /** A project file's versions come as `document.history`, oldest first. */
      document: ScriptDocument;
    }
  | {
      ok: false;
      /** The message to show: the name followed by the rejection sentence. */
      message: string;
    };

export type DualSide = 'left' | 'right';

export interface EstimatedBreak {
  element: number;
  page: number;
}

/** A printed scene heading with its number, or a section line with its depth. */
export interface OutlineEntry {
  element: number;
  /** The scene's printed number; absent on a section. */
  n?: string;
  /** A section's depth: 1 for "#", 2 for "##", …; absent on a scene. */
  section?: number;
  /** The heading, or the section's words without the signs. */
  text: string;
}

/** One speaker of the script: the cue's name without its extension. */
export interface SpeakerStats {
  name: string;
  /** Dialogue and lyric elements spoken. */
  lines: number;
  words: number;
  /** Of all dialogue words; 0 when there are none. */
  share: number;
}

export interface SceneStats {
  n: number;
  heading: string;
  /** Elements after the heading, up to the next one. */
  elements: number;
  words: number;
  estMinutes: number;
  /** Printed length in eighths of a page, once the layout engine has measured it. */
  eighths?: number;
}

export interface LocationStats {
  name: string;
  scenes: number;
}

export interface LanguageStats {
  lang: string | null;
  words: number;
  share: number;
}

/** What the Analysis panel and `fennel analyze` show. */
export interface Analysis {
  speakers: SpeakerStats[];
  scenes: SceneStats[];
  locations: LocationStats[];
  dialogueWords: number;
  actionWords: number;
  languages: LanguageStats[];
  /** With the script's revision sets: each set and how many elements it marks. */
  revisions?: (RevisionSet & { marked: number })[];
}

/** What the daily usage pulse decides for a day. */
export interface PulsePlan {
  /** False when the pulse is off or already went out on this day. */
  send: boolean;
  /** The record to store (before sending) under the pulse key. */
  record: string;
  /** The request body: the look, the platform and the application's version. */
  payload: string;
}

export type MarkRole = 'text' | 'centred' | 'pageBreak' | 'hidden' | 'section';

/** Fountain's presentation marks in one element: [from, to, code] in UTF-16 units. */
export interface ElementMarks {
  role: MarkRole;
  spans: [number, number, number][];
}

/** A misspelt word: its element's index (in the list checked), where it lies in the element's
 * text (UTF-16 offsets) and the dictionary it was checked in ("en_US", "ml", …). */
export type Misspelling = [element: number, from: number, to: number, dictionary: string];

export interface SpellingCheck {
  misspelt: Misspelling[];
  /** Dictionaries the words need that are not loaded yet: those words were not checked. */
  missing: string[];
}
