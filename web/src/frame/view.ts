/**
 * View settings: theme, mode and frame (stored together as JSON under "fennel.view"), the
 * two page switches ("fennel.numbers", "fennel.typewriter") and the paper ("fennel.paper").
 * Reading is total; writing is a setting write, so a full store never stops a change from
 * applying for this run.
 */
import type { Paper } from '../engine/layout/types';
import { STORAGE_KEYS } from '../engine/types';
import { PAPERS } from '../host/papers';
import { writeSetting, type Store } from '../host/store';

export const THEMES = [
  {
    id: 'auto',
    label: 'Auto',
    note: 'Follows the system — draft by day, night after dark',
    ground: null,
    accent: null,
    chrome: null,
  },
  {
    id: 'draft',
    label: 'Draft',
    note: 'White pages. What a first draft prints on',
    ground: '#f6f7f8',
    accent: '#2b4c7e',
    chrome: '#ffffff',
  },
  {
    id: 'night',
    label: 'Night',
    note: 'Dark, cool, low glare',
    ground: '#0f1216',
    accent: '#86adde',
    chrome: '#171b21',
  },
  {
    id: 'board',
    label: 'Board',
    note: 'The writer’s own: paper on near-black, sage',
    ground: '#0a0d0e',
    accent: '#8fae9c',
    chrome: '#12171a',
  },
  {
    id: 'goldenrod',
    label: 'Goldenrod',
    note: 'Aged paper. The only theme with a gradient',
    ground: '#ece2cd',
    accent: '#8a6a1f',
    chrome: '#f7f1e3',
  },
  {
    id: 'bluepages',
    label: 'Blue pages',
    note: 'The colour a first revision is printed on',
    ground: '#dfe9f3',
    accent: '#2f5f96',
    chrome: '#f4f8fc',
  },
] as const;

export const FRAMES = [
  { id: 'rail', label: 'Rail', note: 'Actions in a column down the left' },
  { id: 'toolbar', label: 'Toolbar', note: 'The original — actions across the top' },
] as const;

export const MODES = [
  { id: 'classic', label: 'Classic', note: 'Everything on hand — outline, panels, status' },
  {
    id: 'minimal',
    label: 'Minimal',
    note: 'Rail and page. Outline and status stay out of the way',
  },
  { id: 'zen', label: 'Zen', note: 'The page alone. Esc returns' },
] as const;

export type ThemeId = (typeof THEMES)[number]['id'];
export type FrameId = (typeof FRAMES)[number]['id'];
export type ModeId = (typeof MODES)[number]['id'];

export interface ViewSettings {
  theme: ThemeId;
  mode: ModeId;
  layout: FrameId;
}

export const kDefaultView: ViewSettings = { theme: 'board', mode: 'classic', layout: 'rail' };

export const kViewKey = STORAGE_KEYS.view;
export const kNumbersKey = STORAGE_KEYS.numbers;
export const kTypewriterKey = STORAGE_KEYS.typewriter;
/** Revision marks are shown unless this holds "off". */
export const kRevisionMarksKey = STORAGE_KEYS.revisionMarks;
export const kPaperKey = STORAGE_KEYS.paper;
export const kSpellingKey = STORAGE_KEYS.spelling;
export const kSpellingEnglishKey = STORAGE_KEYS.spellingEnglish;

/** The English dictionaries View ▸ Spelling offers. */
export const ENGLISHES = [
  { id: 'en_US', label: 'US' },
  { id: 'en_GB', label: 'UK' },
] as const;
export type EnglishId = (typeof ENGLISHES)[number]['id'];

/** Spelling is on unless the writer turned it off. */
export const readSpelling = (store: Store) => store.read(kSpellingKey) !== 'off';

export function readEnglish(store: Store): EnglishId {
  const stored = store.read(kSpellingEnglishKey);
  return known(ENGLISHES, stored) ? stored : 'en_US';
}

export function storeEnglish(store: Store, english: EnglishId): void {
  writeSetting(store, kSpellingEnglishKey, english);
}

const known = <T extends string>(list: readonly { id: T }[], value: unknown): value is T =>
  list.some((item) => item.id === value);

export const isTheme = (value: unknown): value is ThemeId => known(THEMES, value);

/** The stored settings, each field falling back to its default when missing or unknown. */
export function readView(store: Store): ViewSettings {
  let stored: Record<string, unknown> = {};
  try {
    const value: unknown = JSON.parse(store.read(kViewKey) ?? '{}');
    if (typeof value === 'object' && value !== null) stored = value as Record<string, unknown>;
  } catch {
    // Unreadable JSON counts as no settings at all.
  }
  return {
    theme: isTheme(stored.theme) ? stored.theme : kDefaultView.theme,
    mode: known(MODES, stored.mode) ? stored.mode : kDefaultView.mode,
    layout: known(FRAMES, stored.layout) ? stored.layout : kDefaultView.layout,
  };
}

export const readSwitch = (store: Store, key: string) => store.read(key) === 'on';

/** A switch that is on until it is turned off. */
export const readSwitchOn = (store: Store, key: string) => store.read(key) !== 'off';

/** The stored paper; anything but a known one is US Letter. */
export function readPaper(store: Store): Paper {
  const stored = store.read(kPaperKey);
  return known(PAPERS, stored) ? stored : 'letter';
}

export function storePaper(store: Store, paper: Paper): void {
  writeSetting(store, kPaperKey, paper);
}

export function storeView(store: Store, view: ViewSettings): void {
  writeSetting(store, kViewKey, JSON.stringify(view));
}

export function storeSwitch(store: Store, key: string, on: boolean): void {
  writeSetting(store, key, on ? 'on' : 'off');
}

/**
 * The settings to start with: the stored ones, with a known `theme` from the page address
 * taking over (and stored at once). Returns the address to show without that parameter, or
 * null when the address carried no known theme (an unknown one is left alone).
 */
export function startView(
  store: Store,
  address: string,
): { view: ViewSettings; cleanAddress: string | null } {
  const view = readView(store);
  const url = new URL(address);
  const wanted = url.searchParams.get('theme');
  if (!isTheme(wanted)) return { view, cleanAddress: null };
  url.searchParams.delete('theme');
  const next = { ...view, theme: wanted };
  storeView(store, next);
  return { view: next, cleanAddress: url.pathname + url.search + url.hash };
}

/** The window-chrome colours for the light and the dark system scheme. */
export function chromeColours(theme: ThemeId): { light: string; dark: string } {
  if (theme === 'auto') return { light: '#ffffff', dark: '#171b21' };
  const chrome = THEMES.find((item) => item.id === theme)?.chrome ?? '#12171a';
  return { light: chrome, dark: chrome };
}

/** Puts the settings on the document: the markers the style sheet keys on and the chrome. */
export function applyView(
  doc: Document,
  view: ViewSettings,
  numbers: boolean,
  typewriter: boolean,
  revisionMarks = true,
): void {
  const root = doc.documentElement;
  root.setAttribute('data-theme', view.theme);
  root.setAttribute('data-mode', view.mode);
  root.setAttribute('data-frame', view.layout);
  root.setAttribute('data-numbers', numbers ? 'on' : 'off');
  root.setAttribute('data-typewriter', typewriter ? 'on' : 'off');
  root.setAttribute('data-revision-marks', revisionMarks ? 'on' : 'off');
  const { light, dark } = chromeColours(view.theme);
  for (const meta of doc.querySelectorAll<HTMLMetaElement>('meta[name="theme-color"]')) {
    meta.content = (meta.getAttribute('media') ?? '').includes('dark') ? dark : light;
  }
}
