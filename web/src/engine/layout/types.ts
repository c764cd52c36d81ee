// The records of the layout module, field names as the engine writes them.

import type { FontKey } from '../../../../build/generated/engine/fontTable';
import type { Element, LockedPages, Revisions, TitlePage } from '../types';

/** The paper a script is laid out on; US Letter unless asked. */
export type Paper = 'letter' | 'a4';

export * from '../../../../build/generated/engine/fontTable';

export interface Glyph {
  font: FontKey;
  gid: number;
  /** Points. */
  advance: number;
  dx: number;
  /** Positive upward. */
  dy: number;
  /** The single code point the glyph stands for, when it stands for exactly one. */
  cp?: number;
}

export interface Word {
  text: string;
  glyphs: Glyph[];
  width: number;
  fonts: FontKey[];
  /** Underlined stretches, from and to, in points from the word's start. */
  underlines?: [number, number][];
}

export interface Line {
  x: number;
  width: number;
  height: number;
  words: Word[];
  fonts: FontKey[];
  /** Top of the line box, measured down from the top edge of the page. */
  y: number;
  baseline: number;
  /** Source element index; -1 for lines the engine adds itself. */
  element: number;
  /** Lines of a dual block: offset below the block's top. */
  top?: number;
  /** The revision set whose mark the line prints (a marked line and its asterisk). */
  revision?: number;
}

export interface Page {
  /** 1 for the first script page; 0 for the title page. */
  number: number;
  lines: Line[];
  firstElement: number | null;
  /** The printed number while pages are locked ("12A", "12-13"). */
  label?: string;
}

export interface LayoutResult {
  pages: Page[];
  /** Per input element: the page its block was begun on. */
  pageOf: number[];
}

/** What the editor takes from a layout: where each page begins. */
export interface Pagination {
  pages: Pick<Page, 'number' | 'firstElement' | 'label'>[];
  pageOf: number[];
  /** Each scene's printed length in eighths of a page, in heading order. */
  eighths: number[];
}

/** The revision sets whose marks print: the current one (the default), all, or none. */
export type RevisionChoice = 'current' | 'all' | 'none';

/** The document's own fields that its layout follows (see docs/revisions.md). */
export interface ScriptFields {
  /** The document's `revisions` member. */
  revisionSets?: Revisions;
  sceneNumbersLocked?: boolean;
  lockedPages?: LockedPages;
  revisions?: RevisionChoice;
}

export interface LayoutOptions extends ScriptFields {
  numbers?: boolean;
  paper?: Paper;
}

export interface PdfOptions extends ScriptFields {
  title?: string;
  titlePage?: TitlePage | null;
  numbers?: boolean;
  paper?: Paper;
  /** false stores the page contents uncompressed. */
  compress?: boolean;
}

/** An element as callers may hand it in: `lang` may be missing instead of null. */
export type LayoutElement = Omit<Element, 'lang' | 'dual'> & {
  lang?: string | null;
  dual?: boolean;
};

/** Delivers the bytes of a font file by name; rejects when it cannot. */
export type FontLoader = (fileName: string) => Promise<ArrayBuffer | Uint8Array>;
