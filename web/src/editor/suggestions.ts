/**
 * Completions for the element being typed: heading prefixes, places and times, the names of
 * characters who already speak, and transitions, learnt from the open script and its pad.
 * Plain functions over element lists; the screen keeps the highlight and the list on show.
 */
import { cueBaseName, nameKeys } from '../engine';
import type { Element, ElementType } from '../engine/types';

export interface Term {
  /** As first met. */
  text: string;
  key: string;
  /** The key's words, for "a later word starts with the query". */
  words: string[];
  count: number;
  /** Index of the latest occurrence before the cursor, or null. */
  position: number | null;
}

/** Terms in the order they were first added. */
export type Vocabulary = Term[];

export interface Vocabularies {
  characters: Vocabulary;
  prefixes: Vocabulary;
  locations: Vocabulary;
  times: Vocabulary;
  transitions: Vocabulary;
  /** The heading separator most headings use, for completing a place. */
  separator: string;
}

export interface Completion {
  label: string;
  text: string;
}

export interface Completions {
  items: Completion[];
  /** The typed text already equals a known term. */
  exact: boolean;
}

export const kMaxCompletions = 6;
export const kSeparators = [' — ', ' – ', ' - '] as const;

const kBuiltIn = {
  prefixes: ['INT.', 'EXT.', 'INT./EXT.'],
  times: ['DAY', 'NIGHT', 'MORNING', 'EVENING', 'CONTINUOUS', 'LATER'],
  transitions: ['CUT TO:', 'DISSOLVE TO:', 'SMASH CUT TO:', 'FADE OUT.'],
};

export interface Heading {
  prefix: string;
  location: string;
  time: string;
  separator: string | null;
}

const kPrefix = /^(?:INT\.?\s*\/\s*EXT\.?|EXT\.?\s*\/\s*INT\.?|I\/E\.?|INT\.|EXT\.|EST\.)(?=\s|$)/i;

/** A heading's text read into prefix, location, time and the separator between the last two. */
export function parseHeading(text: string): Heading {
  const match = kPrefix.exec(text);
  const prefix = match ? match[0].trim() : '';
  const rest = match ? text.slice(match[0].length).replace(/^\s+/, '') : text;
  let separator: string | null = null;
  let at = -1;
  for (const candidate of kSeparators) {
    const found = rest.lastIndexOf(candidate);
    if (found > at) {
      at = found;
      separator = candidate;
    }
  }
  if (separator !== null) {
    return {
      prefix,
      location: rest.slice(0, at).trim(),
      time: rest.slice(at + separator.length).trim(),
      separator,
    };
  }
  const open = kSeparators.find((candidate) => rest.endsWith(candidate.trimEnd()));
  if (open) {
    return {
      prefix,
      location: rest.slice(0, rest.length - open.trimEnd().length).trim(),
      time: '',
      separator: open,
    };
  }
  return { prefix, location: rest.trim(), time: '', separator: null };
}

type VocabularyName = Exclude<keyof Vocabularies, 'separator'>;

/**
 * The engine's answers for texts already asked about. A change that adds or removes elements
 * builds the vocabularies again from every cue and heading of the script; asking the engine
 * about each of them anew would cost a round trip per cue on every Enter in a cue or paste.
 */
const kRemembered = 4096;
const baseNames = new Map<string, string>();
const keysOfNames = new Map<string, string>();

function remember(into: Map<string, string>, text: string, answer: string): void {
  // Forgotten all at once when full: the texts of one script fit many times over.
  if (into.size >= kRemembered) into.clear();
  into.set(text, answer);
}

function baseNameOf(cue: string): string {
  let name = baseNames.get(cue);
  if (name === undefined) {
    name = cueBaseName(cue);
    remember(baseNames, cue, name);
  }
  return name;
}

/** `nameKeys` of `texts`, asking the engine about the texts it has not answered yet in one trip. */
function keysOf(texts: readonly string[]): string[] {
  let asked = [...new Set(texts.filter((text) => !keysOfNames.has(text)))];
  if (asked.length > 0) {
    if (keysOfNames.size + asked.length > kRemembered) {
      keysOfNames.clear();
      asked = [...new Set(texts)];
    }
    const answers = nameKeys(asked);
    asked.forEach((text, i) => keysOfNames.set(text, answers[i]!));
  }
  return texts.map((text) => keysOfNames.get(text)!);
}

interface Occurrence {
  vocabulary: VocabularyName;
  text: string;
  position: number | null;
}

function occurrencesOf(element: Element, position: number | null, into: Occurrence[]): void {
  const add = (vocabulary: VocabularyName, text: string) =>
    into.push({ vocabulary, text, position });
  switch (element.type) {
    case 'character':
      add('characters', baseNameOf(element.text));
      break;
    case 'transition':
      add('transitions', element.text);
      break;
    case 'scene_heading': {
      const heading = parseHeading(element.text);
      add('prefixes', heading.prefix);
      add('locations', heading.location);
      add('times', heading.time);
      break;
    }
    default:
      break;
  }
}

/**
 * The five vocabularies and the separator, gathered from the active document (skipping the
 * element at `cursor`; those above it count as recent), then the other document, then the
 * built-in terms.
 */
export function buildVocabularies(
  active: readonly Element[],
  cursor: number,
  other: readonly Element[],
): Vocabularies {
  const occurrences: Occurrence[] = [];
  const separators = new Map<string, number>();
  const countSeparator = (element: Element) => {
    if (element.type !== 'scene_heading') return;
    const { separator } = parseHeading(element.text);
    if (separator !== null) separators.set(separator, (separators.get(separator) ?? 0) + 1);
  };
  active.forEach((element, index) => {
    if (index === cursor) return;
    occurrencesOf(element, index < cursor ? index : null, occurrences);
    countSeparator(element);
  });
  for (const element of other) {
    occurrencesOf(element, null, occurrences);
    countSeparator(element);
  }
  for (const [vocabulary, texts] of Object.entries(kBuiltIn)) {
    for (const text of texts) {
      occurrences.push({ vocabulary: vocabulary as VocabularyName, text, position: null });
    }
  }
  const builtInFrom = occurrences.length - Object.values(kBuiltIn).flat().length;

  // One trip to the engine keys every occurrence.
  const keys = keysOf(occurrences.map((o) => o.text));
  const vocabularies: Vocabularies = {
    characters: [],
    prefixes: [],
    locations: [],
    times: [],
    transitions: [],
    separator: kSeparators[0],
  };
  const seen: Record<VocabularyName, Map<string, Term>> = {
    characters: new Map(),
    prefixes: new Map(),
    locations: new Map(),
    times: new Map(),
    transitions: new Map(),
  };
  occurrences.forEach((occurrence, i) => {
    const key = keys[i]!;
    if (key === '') return;
    const terms = seen[occurrence.vocabulary];
    const known = terms.get(key);
    if (i >= builtInFrom) {
      if (!known) add(occurrence.vocabulary, key, occurrence.text, 0, null);
      return;
    }
    if (!known) {
      // Prefixes are kept in capitals; everything else as the writer first typed it.
      const text = occurrence.vocabulary === 'prefixes' ? key : occurrence.text.trim();
      add(occurrence.vocabulary, key, text, 1, occurrence.position);
      return;
    }
    known.count += 1;
    if (occurrence.position !== null) known.position = occurrence.position;
  });

  function add(
    name: VocabularyName,
    key: string,
    text: string,
    count: number,
    position: number | null,
  ) {
    const term: Term = { text, key, words: key.split(/\s+/), count, position };
    seen[name].set(key, term);
    vocabularies[name].push(term);
  }

  let best = 0;
  for (const [separator, count] of separators) {
    // Map order is first-met order, so a tie keeps the earlier separator.
    if (count > best) {
      best = count;
      vocabularies.separator = separator;
    }
  }
  return vocabularies;
}

/** 2: starts with the query; 1: a later word does (or the query is empty); 0: no match. */
export function rank(term: Term, query: string): number {
  if (query === '') return 1;
  if (term.key === query) return 0;
  if (term.key.startsWith(query)) return 2;
  return term.words.some((word) => word.startsWith(query)) ? 1 : 0;
}

export function score(term: Term, cursor: number): number {
  if (term.position === null) return term.count;
  return term.count + 8 / (1 + Math.max(0, cursor - term.position) / 6);
}

/** The terms that match `query` (already keyed), best first, at most six. */
export function choose(vocabulary: Vocabulary, query: string, cursor: number): Term[] {
  return vocabulary
    .map((term, order) => ({ term, order, rank: rank(term, query), score: score(term, cursor) }))
    .filter((entry) => entry.rank > 0)
    .sort((a, b) => b.rank - a.rank || b.score - a.score || a.order - b.order)
    .slice(0, kMaxCompletions)
    .map((entry) => entry.term);
}

const kNone: Completions = { items: [], exact: false };

/** What the list offers for the element of `type` holding `text`, at element `cursor`. */
export function completionsFor(
  vocabularies: Vocabularies,
  type: ElementType | null,
  text: string,
  cursor: number,
): Completions {
  const from = (
    vocabulary: Vocabulary,
    query: string,
    put: (term: Term) => string,
    exactAllowed = true,
  ): Completions => {
    const [key] = nameKeys([query]);
    const items = choose(vocabulary, key!, cursor).map((term) => ({
      label: term.text,
      text: put(term),
    }));
    const exact = exactAllowed && key !== '' && vocabulary.some((term) => term.key === key);
    return { items, exact };
  };
  switch (type) {
    case 'character':
      return from(vocabularies.characters, text.trim(), (term) => term.text);
    case 'transition':
      return from(vocabularies.transitions, text.trim(), (term) => term.text);
    case 'scene_heading':
      return headingCompletions(vocabularies, text, from);
    default:
      return kNone;
  }
}

function headingCompletions(
  vocabularies: Vocabularies,
  text: string,
  from: (
    vocabulary: Vocabulary,
    query: string,
    put: (term: Term) => string,
    exactAllowed?: boolean,
  ) => Completions,
): Completions {
  const heading = parseHeading(text);
  const { separator } = vocabularies;
  if (heading.separator !== null) {
    const open = heading.separator.trimEnd();
    const stem = text.slice(0, text.lastIndexOf(open) + open.length).trimEnd();
    return from(vocabularies.times, heading.time, (term) => `${stem} ${term.text}`);
  }
  if (heading.prefix !== '') {
    return from(
      vocabularies.locations,
      heading.location,
      (term) => `${heading.prefix} ${term.text}${separator}`,
    );
  }
  const query = text.trim();
  const [key] = nameKeys([query]);
  if (
    query === '' ||
    (!/\s/.test(query) && vocabularies.prefixes.some((term) => rank(term, key!) > 0))
  ) {
    return from(vocabularies.prefixes, query, (term) => `${term.text} `, false);
  }
  return from(vocabularies.locations, query, (term) => `${term.text}${separator}`);
}
