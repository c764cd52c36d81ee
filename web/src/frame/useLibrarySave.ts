/**
 * Keeps the open script written to the library: 400 ms after the latest change, but never more
 * than 2 s after the first change not yet written, so steady typing without a pause is saved
 * too (and 400 ms after opening, which moves the script to the top of Recent and back from the
 * removed list); at once when the page is hidden or unloaded, or the desktop window closes;
 * and once more when the screen closes. The returned `saveNow` writes it at once.
 *
 * The timed writes have their record built by the background engine, so a long script's
 * record is never built on the page's thread while the writer may press a key: the worker
 * keeps it in the journal at once, and the page stores what it answers in the library when
 * the writer stops typing (at most 1.5 s later). The writes that cannot wait for an answer (a
 * flush, closing, Ctrl+S) build it here.
 *
 * `document` is the script as the screen shows it, whose changes start the timers; `now` gives
 * the script as it stands, which is what is written, so a write never misses a change the
 * screen has not shown yet. It answers the same object while nothing has changed.
 *
 * A write the store refuses (its quota is full, storage is blocked) sets `refused` until a
 * later write goes through; the script stays in the editor as typed, and every change and
 * timer tries again.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ScriptDocument } from '../engine/types';
import { onFlush } from '../safety/flush';
import { backgroundEngine, type Saved } from '../engine/background';
import { recordKey, saveScript, writeSaved } from './library';
import type { Store } from '../host/store';
import { useLastInput, whenIdle, whenQuiet } from '../host/quiet';

export const kSaveDelayMs = 400;
/**
 * The most a record built and kept in the journal in the background waits for the writer to
 * stop before it is stored in the library anyway.
 */
export const kLongestJournaledWaitMs = 10_000;
/** The longest a change waits unwritten while the writer types on without a pause. */
export const kLongestSaveWaitMs = 2000;

/** The root hands each editor screen this, to learn how to write it before leaving it. */
export type BindClose = (close: (() => void) | null) => void;

export interface LibrarySave {
  /** Writes the script at once; false when the store refused it. */
  saveNow: () => boolean;
  /** The last write was refused by the store. */
  refused: boolean;
}

export function useLibrarySave(
  store: Store,
  id: string,
  document: ScriptDocument,
  bindClose: BindClose,
  now: () => ScriptDocument = () => document,
  /** The laid-out length, once known, for the Recent card. */
  minutes: () => number | null = () => null,
): LibrarySave {
  const length = useRef(minutes);
  length.current = minutes;
  const latest = useRef(now);
  latest.current = now;
  // The document as last handed to the library, so that closing right after the root has
  // written the script does not write it a second time (and reorder Recent).
  const written = useRef<ScriptDocument | null>(null);
  // When the oldest change not yet written was shown; null once it has been.
  const unwrittenSince = useRef<number | null>(null);
  const [refused, setRefused] = useState(false);

  // Counts the writes begun; a record built in the background is written only while its
  // write is still the latest one begun, so it never replaces a newer one.
  const writes = useRef(0);
  // The document whose record the background engine is building, if any.
  const building = useRef<ScriptDocument | null>(null);
  // When the writer last pressed a key or clicked, for a built record waiting to be stored.
  const lastInput = useLastInput();

  const save = useCallback((): boolean => {
    const document = latest.current();
    unwrittenSince.current = null;
    writes.current++;
    building.current = null;
    try {
      saveScript(store, id, document, undefined, length.current());
      written.current = document;
      setRefused(false);
      return true;
    } catch {
      // Left unwritten, so the next change, timer, flush or closing tries again.
      written.current = null;
      setRefused(true);
      return false;
    }
  }, [store, id]);

  // A write that finds the script as it was last written has nothing to do.
  const saveUnwritten = useCallback(() => {
    if (written.current !== latest.current()) save();
  }, [save]);

  /**
   * A timed write: the record of a long script takes the engine longer to build than a
   * keystroke may wait, so it is built in the background and only stored here. A flush or
   * closing meanwhile writes at once on this thread, and the late record is then dropped.
   */
  const saveInBackground = useCallback(() => {
    const document = latest.current();
    if (written.current === document || building.current === document) return;
    const background = backgroundEngine();
    if (!background) return void save();
    const write = ++writes.current;
    const at = new Date().toISOString();
    const stored = store.read(recordKey(id));
    building.current = document;
    unwrittenSince.current = null;
    const journal = store.journal?.shared === true;
    const keepBuilt = (saved: Saved) => {
      if (write !== writes.current) return;
      building.current = null;
      // Something else wrote the record meanwhile: its fields are kept by a fresh build.
      if (store.read(recordKey(id)) !== stored) return void save();
      try {
        writeSaved(store, id, at, saved, length.current());
        written.current = document;
        setRefused(false);
      } catch {
        written.current = null;
        setRefused(true);
      }
    };
    background.saveRecord(id, document, at, stored, journal).then(
      (saved) =>
        // Local storage copies a long record whole, which takes longer than the gap
        // between two keys of a fast typist. A record the worker has put in the journal is
        // safe there meanwhile, so it waits longer for the writer to stop.
        whenQuiet(
          () => keepBuilt(saved),
          lastInput,
          saved.journaled ? kLongestJournaledWaitMs : undefined,
        ),
      () => {
        if (write === writes.current) save();
      },
    );
  }, [store, id, save, lastInput]);

  useEffect(() => {
    const shownAt = Date.now();
    unwrittenSince.current ??= shownAt;
    const longest = unwrittenSince.current + kLongestSaveWaitMs - shownAt;
    // While the writer types on, the write waits for the gap after a keystroke's frame, where
    // it delays no key, and is not put off again by the keys that follow.
    const typingOn = longest < kSaveDelayMs;
    const timer = typingOn
      ? setTimeout(() => whenIdle(saveInBackground), Math.max(0, longest))
      : setTimeout(saveInBackground, kSaveDelayMs);
    return () => clearTimeout(timer);
  }, [document, saveInBackground]);

  useEffect(() => onFlush(window, saveUnwritten), [saveUnwritten]);

  // Registered during the commit, not after the paint: a command arriving in between must
  // still find the screen it is about to replace.
  useLayoutEffect(() => {
    bindClose(save);
    return () => {
      bindClose(null);
      saveUnwritten();
    };
  }, [save, saveUnwritten, bindClose]);

  return { saveNow: save, refused };
}
