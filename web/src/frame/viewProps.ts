import type { Paper } from '../engine/layout/types';
import type { EnglishId, ViewSettings } from './view';

/** What the View menu's version line says about updates; the update check fills it in. */
export type UpdateLine =
  { kind: 'unknown' } | { kind: 'current' } | { kind: 'newer'; version: string; act: () => void };

/** The view settings and their setters, as the root hands them to every screen. */
export interface ViewProps {
  view: ViewSettings;
  /** Merges any subset of the settings, stores the whole record and applies it. */
  setView: (change: Partial<ViewSettings>) => void;
  numbers: boolean;
  setNumbers: (on: boolean) => void;
  typewriter: boolean;
  setTypewriter: (on: boolean) => void;
  /** The bars beside revised elements are shown. */
  revisionMarks: boolean;
  setRevisionMarks: (on: boolean) => void;
  paper: Paper;
  setPaper: (paper: Paper) => void;
  /** Misspelt words are marked in the editor. */
  spelling: boolean;
  setSpelling: (on: boolean) => void;
  /** The English dictionary Latin letters are checked in. */
  english: EnglishId;
  setEnglish: (english: EnglishId) => void;
  /** The View menu's version line; absent until the root's update check is known. */
  update?: UpdateLine;
}
