/** A flag that stays up for a while after something happens: the status line's "just now". */
import { useEffect, useState } from 'preact/hooks';

/** True for `forMs` after each change of the count above zero. */
export function useRecent(count: number, forMs: number): boolean {
  const [recent, setRecent] = useState(false);
  useEffect(() => {
    if (count === 0) return;
    setRecent(true);
    const timer = setTimeout(() => setRecent(false), forMs);
    return () => clearTimeout(timer);
  }, [count, forMs]);
  return recent;
}
