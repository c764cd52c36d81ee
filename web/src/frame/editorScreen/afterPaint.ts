/**
 * A value the screen shows a frame late. The newest value is kept at once and answered by
 * `now()`, for everything that writes or sends it; the re-render that shows it waits until the
 * frame in progress has been painted, so a keystroke is on the page before the screen redraws
 * what it draws from the whole value, and a burst of changes makes one re-render with the newest.
 */
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

export interface AfterPaint<T> {
  /** The value as the screen shows it: at most a frame behind `now()`. */
  shown: T;
  now: () => T;
  /** Keeps the value at once and shows it once the next frame has been painted. */
  later: (value: T) => void;
  /** Keeps and shows the value at once; a change still waiting to be shown is dropped. */
  atOnce: (value: T) => void;
}

/** A hidden page paints no frames; its changes are shown after this anyway. */
export const kLatestShowMs = 250;

export function useAfterPaint<T>(initial: T): AfterPaint<T> {
  const [shown, setShown] = useState(initial);
  const latest = useRef(initial);
  const cancelPending = useRef<(() => void) | null>(null);

  const cancel = useCallback(() => {
    cancelPending.current?.();
    cancelPending.current = null;
  }, []);

  const later = useCallback(
    (value: T) => {
      latest.current = value;
      if (cancelPending.current) return;
      let soon: ReturnType<typeof setTimeout> | undefined;
      const show = () => {
        cancel();
        setShown(latest.current);
      };
      // The frame callback runs before the paint; the task after it runs once it is done.
      const frame = requestAnimationFrame(() => {
        soon = setTimeout(show, 0);
      });
      const backstop = setTimeout(show, kLatestShowMs);
      cancelPending.current = () => {
        cancelAnimationFrame(frame);
        clearTimeout(soon);
        clearTimeout(backstop);
      };
    },
    [cancel],
  );

  const atOnce = useCallback(
    (value: T) => {
      cancel();
      latest.current = value;
      setShown(value);
    },
    [cancel],
  );

  useEffect(() => cancel, [cancel]);

  const now = useCallback(() => latest.current, []);
  return { shown, now, later, atOnce };
}
