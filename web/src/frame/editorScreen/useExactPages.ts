/**
 * Paginates the script with the layout engine 400 ms after the elements last changed, and hands
 * the page count to the status line, the page starts to the script editor and the scenes'
 * printed lengths to whoever shows them. A newer change
 * drops a result still on its way; an engine that cannot load leaves the estimates alone.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Element } from '../../engine/types';
import type { LayoutEngine, Pagination } from '../../engine/layout';
import type { PageBreak } from '../../editor/pageMarks';

export const kLayoutDelayMs = 400;

export function breaksOf(result: Pagination): { breaks: PageBreak[]; pages: number } {
  const pages = result.pages.filter((page) => page.number >= 1);
  const breaks = pages
    .filter((page) => page.number > 1 && page.firstElement !== null)
    .map((page) => ({ element: page.firstElement!, page: page.number }));
  return { breaks, pages: pages.length };
}

export function useExactPages(
  elements: readonly Element[],
  deliver: (breaks: PageBreak[], eighths: number[]) => void,
  engine: () => Promise<LayoutEngine> = defaultEngine,
): number | null {
  const [pages, setPages] = useState<number | null>(null);
  const latest = useRef(deliver);
  latest.current = deliver;

  useEffect(() => {
    let stale = false;
    const timer = setTimeout(() => {
      engine()
        .then((layout) => layout.paginate(elements))
        .then((result) => {
          if (stale) return;
          const exact = breaksOf(result);
          setPages(exact.pages);
          latest.current(exact.breaks, result.eighths);
        })
        .catch(() => undefined);
    }, kLayoutDelayMs);
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [elements, engine]);

  return pages;
}

async function defaultEngine(): Promise<LayoutEngine> {
  const { layoutEngine } = await import('../../engine/layout');
  return layoutEngine();
}
