/**
 * Keeps versions of the open script: every minute while the editor screen is open and once
 * more when it closes, and on request. Holds the History panel's listing, which is read from
 * the store only when asked and after each version kept here.
 */
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import type { Store } from '../host/store';
import type { Element, Version } from '../engine/types';
import { useLastInput, whenQuiet } from '../host/quiet';
import {
  checkVersion,
  findVersion,
  keepVersion,
  kVersionCheckMs,
  listVersions,
  type VersionListing,
} from './versions';

export interface VersionKeeping {
  listing: VersionListing[];
  /** Reads the listing from the store again. */
  refresh: () => void;
  /** Keeps a version even within five minutes of the last one ("Save a version"). */
  saveNow: () => void;
  /**
   * The version to restore, after keeping the current text (forced) so the restore can be
   * undone; null when the version has gone.
   */
  takeForRestore: (at: string) => Version | null;
}

/** `script` gives the script as it stands, the moment a version is kept. */
export function useVersions(
  store: Store,
  id: string,
  script: () => { title: string; elements: readonly Element[] },
): VersionKeeping {
  const latest = useRef(script);
  latest.current = script;
  const [listing, setListing] = useState<VersionListing[]>([]);
  const refresh = useCallback(() => setListing(listVersions(store, id)), [store, id]);

  const lastInput = useLastInput();
  useEffect(() => {
    // The script as the last check found it kept or already the newest version: the same
    // script again has nothing to keep, and is not written out to be compared.
    let settled: { title: string; elements: readonly Element[] } | null = null;
    let waiting = false;
    let closed = false;
    const check = () => {
      waiting = false;
      if (closed) return;
      const script = latest.current();
      if (settled?.title === script.title && settled.elements === script.elements) return;
      const found = checkVersion(store, id, script);
      if (found === 'kept' || found === 'same') settled = script;
      if (found === 'kept') refresh();
    };
    const timer = setInterval(() => {
      if (waiting) return;
      waiting = true;
      // A version of a long script takes the page's thread a while to write: not while the
      // writer types.
      whenQuiet(check, lastInput);
    }, kVersionCheckMs);
    return () => {
      closed = true;
      clearInterval(timer);
      keepVersion(store, id, latest.current());
    };
  }, [store, id, refresh, lastInput]);

  const saveNow = useCallback(() => {
    keepVersion(store, id, latest.current(), true);
    refresh();
  }, [store, id, refresh]);

  const takeForRestore = useCallback(
    (at: string) => {
      const version = findVersion(store, id, at);
      if (!version) return null;
      keepVersion(store, id, latest.current(), true);
      refresh();
      return version;
    },
    [store, id, refresh],
  );

  return { listing, refresh, saveNow, takeForRestore };
}
