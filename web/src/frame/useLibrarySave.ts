/**
 * Keeps the open script written to the library: 400 ms after the latest change (and 400 ms
 * after opening, which moves the script to the top of Recent and back from the removed list),
 * and once more, at once, when the screen closes. The returned function writes it at once.
 *
 * `document` is the script as the screen shows it, whose changes start the timer; `now` gives
 * the script as it stands, which is what is written, so a write never misses a change the
 * screen has not shown yet. It answers the same object while nothing has changed.
 */
import { useCallback, useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { ScriptDocument } from '../engine/types';
import { saveScript } from './library';
import type { Store } from './store';

export const kSaveDelayMs = 400;

/** The root hands each editor screen this, to learn how to write it before leaving it. */
export type BindClose = (close: (() => void) | null) => void;

export function useLibrarySave(
  store: Store,
  id: string,
  document: ScriptDocument,
  bindClose: BindClose,
  now: () => ScriptDocument = () => document,
): () => void {
  const latest = useRef(now);
  latest.current = now;
  // The document as last handed to the library, so that closing right after the root has
  // written the script does not write it a second time (and reorder Recent).
  const written = useRef<ScriptDocument | null>(null);

  const save = useCallback(() => {
    const document = latest.current();
    written.current = document;
    try {
      saveScript(store, id, document);
    } catch {
      // A refused write is not reported; the next change or closing tries again.
    }
  }, [store, id]);

  useEffect(() => {
    const timer = setTimeout(save, kSaveDelayMs);
    return () => clearTimeout(timer);
  }, [document, save]);

  // Registered during the commit, not after the paint: a command arriving in between must
  // still find the screen it is about to replace.
  useLayoutEffect(() => {
    bindClose(save);
    return () => {
      bindClose(null);
      if (written.current !== latest.current()) save();
    };
  }, [save, bindClose]);

  return save;
}
