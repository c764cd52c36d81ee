/** What the status line, the outline and the source drawer show, computed from the elements. */
import {
  estimatedPageBreaks,
  pageEstimate,
  presentationMarks,
  writeFountainBody,
} from '../../engine';
import type { Element } from '../../engine/types';

export interface Scene {
  /** The scene's number; 0 for a section. */
  n: number;
  text: string;
  elIndex: number;
  /** A section line's depth: 1 for "#", 2 for "##", … */
  section?: number;
}

/** The scenes in order, with the script's section lines among them. */
export function scenesOf(elements: readonly Element[]): Scene[] {
  const scenes: Scene[] = [];
  // Only the engine reads sections; it is asked only when some action could hold one.
  const marks = elements.some((e) => e.type === 'action' && e.text.includes('#'))
    ? presentationMarks(elements)
    : null;
  let n = 0;
  elements.forEach((element, elIndex) => {
    const mark = marks?.[elIndex];
    if (mark?.role === 'section') {
      const [from, to] = mark.spans[0] ?? [0, 0];
      const text = element.text.slice(to).trim();
      scenes.push({
        n: 0,
        text: text === '' ? '(untitled section)' : text,
        elIndex,
        section: to - from,
      });
      return;
    }
    if (element.type !== 'scene_heading') return;
    const text = element.text.trim();
    scenes.push({ n: ++n, text: text === '' ? '(untitled scene)' : text, elIndex });
  });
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
export interface Estimate {
  /** Estimated page breaks plus one. */
  pages: number;
  /** The page estimate, one page a minute. */
  minutes: number;
}

export function estimateOf(elements: readonly Element[]): Estimate {
  return { pages: estimatedPageBreaks(elements).length + 1, minutes: pageEstimate(elements) };
}

/** `enginePages` is the layout engine's page count, or null before it has laid the script out. */
export function statusFacts(
  elements: readonly Element[],
  enginePages: number | null,
  estimate: Estimate = estimateOf(elements),
): StatusFacts {
  const scenes = elements.filter((element) => element.type === 'scene_heading').length;
  const pages = enginePages ?? estimate.pages;
  const minutes = enginePages ?? estimate.minutes;
  const languages: string[] = [];
  for (const { lang } of elements) {
    if (lang !== null && !languages.includes(lang)) languages.push(lang);
  }
  return {
    counts: `${plural(scenes, 'scene')} · ${plural(elements.length, 'element')}`,
    pages: `${enginePages === null ? '≈ ' : ''}${plural(pages, 'page')}`,
    pagesExact: enginePages !== null,
    minutes: `≈ ${minutes} min`,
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
