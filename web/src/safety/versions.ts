/**
 * Versions: copies of one script's text kept beside it in the store under "fennel.snaps." + id,
 * as a JSON array oldest first. They are kept automatically while a script is open, on request
 * and before every restore, thinned as they age, carried in the project file and deleted with
 * the script.
 *
 * Nothing here reports a failure: versions are background work, so a refused write or an
 * unreadable store simply keeps nothing and the next tick tries again.
 */
import { blankElements, readFountainBody, versionsFromHistory, writeFountainBody } from '../engine';
import {
  STORAGE_KEYS,
  type Element,
  type HistoryEntry,
  type Sidecar,
  type Version,
} from '../engine/types';
import type { Store } from '../host/store';

/** Automatic versions are at least this far apart. */
export const kVersionGapMs = 300_000;
/** How often the open script is checked for a version to keep. */
export const kVersionCheckMs = 60_000;
export const kMaxVersions = 24;
/** Characters of the stored JSON array; beyond it the oldest go first. */
export const kMaxStoredChars = 600_000;
/** Versions older than this keep only the last one of each (UTC) day. */
export const kThinAfterMs = 86_400_000;

export const versionsKey = (id: string) => `${STORAGE_KEYS.versionsPrefix}${id}`;

/** What the History panel lists of a version. */
export interface VersionListing {
  at: string;
  title: string;
  /** Characters of its Fountain text. */
  size: number;
}

const emptySidecar = (): Sidecar => ({ version: 1, lang: {} });

/** One stored item as a version, or null when it is not one this version can use. */
function readVersion(value: unknown): Version | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const item = value as Record<string, unknown>;
  if (typeof item.at !== 'string' || typeof item.fountain !== 'string') return null;
  const sidecar = item.sidecar;
  return {
    at: item.at,
    title: typeof item.title === 'string' ? item.title : '',
    fountain: item.fountain,
    sidecar:
      typeof sidecar === 'object' && sidecar !== null && !Array.isArray(sidecar)
        ? (sidecar as Sidecar)
        : emptySidecar(),
  };
}

/** The stored versions in stored order; anything unreadable reads as none. */
function readVersions(store: Store, id: string): Version[] {
  const text = store.read(versionsKey(id));
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.map(readVersion).filter((version): version is Version => version !== null);
}

const byAt = (a: Version, b: Version) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0);

/** The UTC calendar date of an ISO time. */
const dateOf = (at: string) => at.slice(0, 10);

/**
 * Sorts oldest first, keeps only the last version of each day older than 24 hours, then drops
 * the oldest while there are too many or the stored text would be too long (the newest always
 * stays).
 */
export function pruneVersions(versions: readonly Version[], now: Date): Version[] {
  const sorted = [...versions].sort(byAt);
  const nowMs = now.getTime();
  let kept = sorted.filter((version, i) => {
    const next = sorted[i + 1];
    const old = nowMs - Date.parse(version.at) > kThinAfterMs;
    return !(old && next !== undefined && dateOf(next.at) === dateOf(version.at));
  });
  if (kept.length > kMaxVersions) kept = kept.slice(kept.length - kMaxVersions);
  // The array's stored length: its items, the commas between them and its brackets.
  const lengths = kept.map((version) => JSON.stringify(version).length);
  let stored = lengths.reduce((sum, length) => sum + length, 0) + kept.length + 1;
  let first = 0;
  while (kept.length - first > 1 && stored > kMaxStoredChars) stored -= lengths[first++] + 1;
  return kept.slice(first);
}

/**
 * What a check found: a version `kept`; the newest version already the `same` as the script;
 * too `early` after the newest for an automatic one; or `nothing` to keep (a blank script, or
 * a store that cannot be read or written).
 */
export type VersionCheck = 'kept' | 'same' | 'early' | 'nothing';

/**
 * Keeps a version of the script's current title and elements when its text is not blank and
 * differs from the newest version; unless forced, also only when the newest is at least five
 * minutes old. When the store is full the newest version alone is kept.
 */
export function checkVersion(
  store: Store,
  id: string,
  script: { title: string; elements: readonly Element[] },
  force = false,
  now: Date = new Date(),
): VersionCheck {
  try {
    const versions = readVersions(store, id);
    const newest = versions.reduce<Version | undefined>(
      (latest, version) => (latest === undefined || version.at >= latest.at ? version : latest),
      undefined,
    );
    // Writing the body takes a long script's text whole, so a version not yet due is told
    // before it is written.
    if (!force && newest && now.getTime() - Date.parse(newest.at) < kVersionGapMs) return 'early';
    const body = writeFountainBody(script.elements);
    if (newest && newest.fountain === body.fountain && newest.title === script.title) return 'same';
    // The body writer marks empty elements with forcing characters ("." for an empty scene
    // heading), so a blank script's body is not blank text; its elements tell.
    if (body.fountain.trim() === '' || script.elements.every((e) => e.text.trim() === '')) {
      return 'nothing';
    }

    // `at` is the version's identity, so two kept within one millisecond must still differ.
    let nowMs = now.getTime();
    const taken = new Set(versions.map((v) => v.at));
    while (taken.has(new Date(nowMs).toISOString())) nowMs += 1;
    const version: Version = {
      at: new Date(nowMs).toISOString(),
      title: script.title,
      fountain: body.fountain,
      sidecar: body.sidecar,
    };
    const key = versionsKey(id);
    try {
      store.write(key, JSON.stringify(pruneVersions([...versions, version], new Date(nowMs))));
    } catch {
      // Storage full: losing the older versions is better than losing the newest.
      store.write(key, JSON.stringify([version]));
    }
    return 'kept';
  } catch {
    return 'nothing';
  }
}

/** `checkVersion`, true when a version was kept. */
export const keepVersion = (...args: Parameters<typeof checkVersion>): boolean =>
  checkVersion(...args) === 'kept';

/** The panel's listing, newest first. */
export function listVersions(store: Store, id: string): VersionListing[] {
  return readVersions(store, id)
    .sort((a, b) => byAt(b, a))
    .map(({ at, title, fountain }) => ({ at, title, size: fountain.length }));
}

export function findVersion(store: Store, id: string, at: string): Version | null {
  return readVersions(store, id).find((version) => version.at === at) ?? null;
}

/** The versions as a project file carries them. */
export function versionsOldestFirst(store: Store, id: string): Version[] {
  return readVersions(store, id).sort(byAt);
}

/** Replaces a script's versions with the pruned list; used for a script that just arrived. */
export function storeVersions(
  store: Store,
  id: string,
  versions: readonly Version[],
  now: Date = new Date(),
): void {
  if (versions.length === 0) return;
  try {
    store.write(versionsKey(id), JSON.stringify(pruneVersions(versions, now)));
  } catch {
    // The script opens without them.
  }
}

/** A project file's history, stored as the versions of the script it became. */
export function storeHistory(
  store: Store,
  id: string,
  history: readonly HistoryEntry[],
  now: Date = new Date(),
): void {
  if (history.length === 0) return;
  try {
    storeVersions(store, id, versionsFromHistory(history), now);
  } catch {
    // An engine failure is no different from a refused write here.
  }
}

export function deleteVersions(store: Store, id: string): void {
  store.remove(versionsKey(id));
}

/** The elements of a version, as the editor takes them; never an empty list. */
export function versionElements(version: Version): Element[] {
  const elements = readFountainBody(version.fountain, version.sidecar);
  // Kept versions are never blank, but a stored one edited by hand may be.
  return elements.length > 0 ? elements : blankElements();
}

// ---- Texts of the panel --------------------------------------------------------------

/** Halves round down, so that half a minute is still "just now". */
const nearest = (value: number) => Math.ceil(value - 0.5);

/** "just now", "12m ago", "3h ago", or the day and short month beyond a day. */
export function relativeTime(at: string, now: Date = new Date(), locale?: string): string {
  const minutes = nearest((now.getTime() - Date.parse(at)) / 60_000);
  if (!(minutes >= 1)) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = nearest(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return new Date(at).toLocaleDateString(locale, { day: 'numeric', month: 'short' });
}

export function absoluteTime(at: string, locale?: string): string {
  return new Date(at).toLocaleString(locale, {
    day: 'numeric',
    month: 'short',
    hour: 'numeric',
    minute: '2-digit',
  });
}

/** Thousands of characters, never below "1k". */
export function sizeText(size: number): string {
  return `${Math.max(1, Math.round(size / 1000))}k`;
}

export function restoredMessage(at: string): string {
  return `Restored the version from ${new Date(at).toLocaleString()}.`;
}
