/**
 * The status line's page estimate until the layout engine has laid the script out, made again
 * after a pause in the changes. Each one crosses the engine boundary with the whole script,
 * which for a long script takes longer than a task on the page may; the background engine
 * makes those, and the status line says "…" until the first one is there.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Element } from '../../engine/types';
import { backgroundEngine, type BackgroundEngine } from '../../engine/background';
import { estimateOf, type Estimate } from './screenFacts';

/** Each estimate waits for this pause in the changes. */
const kEstimateDelayMs = 120;

/** Scripts of this many elements or more have their estimate made in the background. */
export const kBackgroundEstimateMin = 400;

export function useEstimate(
  elements: readonly Element[],
  engineKnown: boolean,
  background: () => BackgroundEngine | null = backgroundEngine,
): Estimate | null {
  const inBackground = () => (elements.length >= kBackgroundEstimateMin ? background() : null);
  const [estimate, setEstimate] = useState<Estimate | null>(() =>
    inBackground() ? null : estimateOf(elements),
  );
  const first = useRef(true);
  useEffect(() => {
    const opening = first.current;
    first.current = false;
    if (engineKnown) return;
    let stale = false;
    const make = () => {
      const engine = inBackground();
      if (!engine) return setEstimate(estimateOf(elements));
      engine.estimate(elements).then(
        (answer) => stale || setEstimate(answer),
        // No background engine after all: a task of its own on the page.
        () => stale || setEstimate(estimateOf(elements)),
      );
    };
    // The state made the first estimate already, unless it was left to the background.
    if (opening && estimate !== null) return;
    const timer = setTimeout(make, opening ? 0 : kEstimateDelayMs);
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [elements, engineKnown]);
  return estimate;
}
