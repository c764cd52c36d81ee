/**
 * The autosave loop of one open script: a write at once, every 30 seconds while the text
 * differs from what the host last confirmed, at once when the page is hidden or unloaded or
 * the window closes, and once more when the screen closes.
 */
import { useEffect, useRef } from 'preact/hooks';
import type { ShellBridge } from '../host/shell';
import { kAutosaveIntervalMs, writeAutosave } from './autosave';
import { onFlush } from './flush';

/**
 * `text` gives the script's file text as it stands; `onFirstWrite` runs once, after the host
 * first confirms a write in this opening.
 */
export function useAutosave(
  host: ShellBridge | undefined,
  id: string,
  text: () => string,
  onFirstWrite?: () => void,
): void {
  const latest = useRef({ text, onFirstWrite });
  latest.current = { text, onFirstWrite };

  useEffect(() => {
    if (!host) return;
    let lastWritten: string | null = null;
    let confirmed = false;
    const tick = () => {
      const now = latest.current.text();
      if (now === lastWritten) return undefined;
      return writeAutosave(host, id, now).then((ok) => {
        if (!ok) return; // the next tick tries again
        lastWritten = now;
        if (!confirmed) {
          confirmed = true;
          latest.current.onFirstWrite?.();
        }
      });
    };
    void tick();
    const timer = setInterval(tick, kAutosaveIntervalMs);
    const stopFlushing = onFlush(window, tick);
    return () => {
      clearInterval(timer);
      stopFlushing();
      void tick();
    };
  }, [host, id]);
}
