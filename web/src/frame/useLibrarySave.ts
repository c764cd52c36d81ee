/**
 * Keeps the open script written to the library: 400 ms after the latest change (and 400 ms
 * after opening, which moves the script to the top of Recent and back from the removed list),
 * and once more, at once, when the screen closes. The returned function writes it at once.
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
): () => void {
  const latest = useRef(document);
  latest.current = document;
  // The document as last handed to the library, so that closing right after the root has
  // written the script does not write it a second time (and reorder Recent).
  const written = useRef<ScriptDocument | null>(null);

  const save = useCallback(() => {
    written.current = latest.current;
    try {
      saveScript(store, id, latest.current);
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
      if (written.current !== latest.current) save();
    };
  }, [save, bindClose]);

  return save;
}
