/**
 * Work that takes the page's thread several milliseconds at a time — storing a long record,
 * keeping a version — is done where it delays no key: when the writer has stopped, or in the
 * gap after a frame when they type on.
 */
import { useCallback, useEffect, useRef } from 'preact/hooks';

/** The most a piece of work due while the writer types waits for an idle moment. */
const kIdleWaitMs = 500;

export function whenIdle(run: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: kIdleWaitMs });
  else run();
}

const kInputEvents = ['keydown', 'pointerdown'] as const;
/** The writer has stopped typing when no key or click came for this long. */
const kQuietMs = 150;
/** The most a piece of work waits for the writer to stop before it is done anyway. */
const kLongestQuietWaitMs = 1500;

/**
 * Runs `run` once `lastInput` (a `performance.now()` time) is `kQuietMs` past, or in the first
 * idle moment after `longestWaitMs` at the latest.
 */
export function whenQuiet(
  run: () => void,
  lastInput: () => number,
  longestWaitMs = kLongestQuietWaitMs,
): void {
  const until = performance.now() + longestWaitMs;
  const check = () => {
    const now = performance.now();
    const quietFor = now - lastInput();
    // A writer who stopped has no key waiting; one typing on gets it in the gap after a frame.
    if (quietFor >= kQuietMs) return run();
    if (now >= until) return whenIdle(run);
    setTimeout(check, Math.min(kQuietMs - quietFor, until - now));
  };
  check();
}

/** When the writer last pressed a key or clicked (`performance.now()`), while mounted. */
export function useLastInput(): () => number {
  const lastInput = useRef(-Infinity);
  useEffect(() => {
    const note = () => (lastInput.current = performance.now());
    const options = { capture: true, passive: true };
    for (const type of kInputEvents) window.addEventListener(type, note, options);
    return () => {
      for (const type of kInputEvents) window.removeEventListener(type, note, options);
    };
  }, []);
  return useCallback(() => lastInput.current, []);
}
