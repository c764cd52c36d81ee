/**
 * Paginates the script on the chosen paper with the layout engine 400 ms after the elements
 * (from the change itself, when the caller says when that was) or the paper last changed. Once
 * the writer stops typing, it hands the page count to the status line, the page starts to the
 * script editor and the scenes' printed lengths to whoever shows them. A newer change drops a
 * result still on its way; an engine that cannot load leaves the estimates alone.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Element } from '../../engine/types';
import type { LayoutEngine, Pagination } from '../../engine/layout';
import type { Paper, ScriptFields } from '../../engine/layout/types';
import type { PageBreak } from '../../editor/pageMarks';
import { useLastInput, whenQuiet } from '../../host/quiet';

export const kLayoutDelayMs = 400;

const kNoFields: ScriptFields = {};

export function breaksOf(result: Pagination): { breaks: PageBreak[]; pages: number } {
  const pages = result.pages.filter((page) => page.number >= 1);
  const breaks = pages
    .filter((page) => page.number > 1 && page.firstElement !== null)
    .map((page) => {
      const mark: PageBreak = { element: page.firstElement!, page: page.number };
      if (page.label !== undefined) mark.label = page.label;
      return mark;
    });
  return { breaks, pages: pages.length };
}

/** The engine's page count and the paper it was laid out on, which a change of paper leaves behind until the next layout. */
export interface ExactPages {
  pages: number;
  paper: Paper;
}

export function useExactPages(
  elements: readonly Element[],
  paper: Paper,
  deliver: (breaks: PageBreak[], eighths: number[]) => void,
  engine: () => Promise<LayoutEngine> = defaultEngine,
  /** The script's own fields its pages follow (locked numbers and pages); the same object while they stay. */
  fields: ScriptFields = kNoFields,
  /**
   * When the elements shown last changed (`performance.now()`), if the caller knows: they are
   * shown a frame or two after the keystroke, and the pause is counted from the keystroke.
   */
  changedAt: () => number | null = () => null,
): ExactPages | null {
  const [pages, setPages] = useState<ExactPages | null>(null);
  const latest = useRef(deliver);
  latest.current = deliver;
  const changed = useRef(changedAt);
  changed.current = changedAt;
  const laidOnPaper = useRef(paper);
  const lastInput = useLastInput();

  useEffect(() => {
    let stale = false;
    const since = changed.current();
    const paperChanged = laidOnPaper.current !== paper;
    laidOnPaper.current = paper;
    const waited = since === null || paperChanged ? 0 : Math.max(0, performance.now() - since);
    const timer = setTimeout(
      () => {
        engine()
          .then((layout) => layout.paginate(elements, { ...fields, paper }))
          .then((result) => {
            if (stale) return;
            const exact = breaksOf(result);
            // Drawing the marks measures the blocks that gained or lost one: it waits for the
            // writer to stop, so it never delays a key.
            whenQuiet(() => {
              if (stale) return;
              setPages((old) =>
                old?.pages === exact.pages && old.paper === paper
                  ? old
                  : { pages: exact.pages, paper },
              );
              latest.current(exact.breaks, result.eighths);
            }, lastInput);
          })
          .catch(() => undefined);
      },
      kLayoutDelayMs - Math.min(waited, kLayoutDelayMs),
    );
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [elements, paper, engine, fields, lastInput]);

  return pages;
}

async function defaultEngine(): Promise<LayoutEngine> {
  const { layoutEngine } = await import('../../engine/layout');
  return layoutEngine();
}
