/** What the status line, the outline and the source drawer show, computed from the elements. */
import { pageEstimates, writeFountainBody, type PageEstimates } from '../../engine';
import type { Element, OutlineEntry } from '../../engine/types';
import { OutlineReader } from '../../editor/outline';

export interface Scene {
  /** The scene's printed number ("12A" when the writer gave one); empty for a section. */
  n: string;
  text: string;
  elIndex: number;
  /** A section line's depth: 1 for "#", 2 for "##", … */
  section?: number;
}

/**
 * The screen asks after every change of the list; the reader asks the engine only when the
 * change touched an element that takes part in the outline, and the scenes of unchanged
 * entries are the same array.
 */
const outline = new OutlineReader();
let shown: { entries: OutlineEntry[]; scenes: Scene[] } | null = null;

/** The printed scenes in order, with the script's section lines among them, as the engine reads them. */
export function scenesOf(elements: readonly Element[], numbersLocked = false): Scene[] {
  const entries = outline.read(elements, numbersLocked);
  if (shown?.entries === entries) return shown.scenes;
  const scenes = entries.map((entry) =>
    entry.section
      ? {
          n: '',
          text: entry.text === '' ? '(untitled section)' : entry.text,
          elIndex: entry.element,
          section: entry.section,
        }
      : {
          n: entry.n ?? '',
          text: entry.text === '' ? '(untitled scene)' : entry.text,
          elIndex: entry.element,
        },
  );
  shown = { entries, scenes };
  return scenes;
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

export interface StatusFacts {
  counts: string;
  pages: string;
  pagesExact: boolean;
  minutes: string;
  languages: string;
}

/** The figures shown until the layout engine has a page count. */
export type Estimate = PageEstimates;

export const estimateOf = (elements: readonly Element[]): Estimate => pageEstimates(elements);

/**
 * `enginePages` is the layout engine's page count, or null before it has laid the script out;
 * `estimate` is null while a long script's estimate is still being made.
 */
export function statusFacts(
  elements: readonly Element[],
  enginePages: number | null,
  estimate: Estimate | null = estimateOf(elements),
): StatusFacts {
  const scenes = elements.filter((element) => element.type === 'scene_heading').length;
  const pages = enginePages ?? estimate?.pages;
  const minutes = enginePages ?? estimate?.minutes;
  const languages: string[] = [];
  for (const { lang } of elements) {
    if (lang !== null && !languages.includes(lang)) languages.push(lang);
  }
  return {
    counts: `${plural(scenes, 'scene')} · ${plural(elements.length, 'element')}`,
    pages:
      pages === undefined
        ? '≈ … pages'
        : `${enginePages === null ? '≈ ' : ''}${plural(pages, 'page')}`,
    pagesExact: enginePages !== null,
    minutes: `≈ ${minutes ?? '…'} min`,
    languages: languages.length === 0 ? '—' : languages.join(', '),
  };
}

/** The drawer's text: the Fountain body, then the language map indented by two spaces. */
export function fountainSource(elements: readonly Element[]): string {
  const { fountain, sidecar } = writeFountainBody(elements);
  return `${fountain}\n\n${JSON.stringify(sidecar, null, 2)}\n`;
}

export function windowTitle(title: string): string {
  const trimmed = title.trim();
  return trimmed === '' ? 'fennel' : `${trimmed} — fennel`;
}
