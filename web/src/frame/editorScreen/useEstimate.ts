/** The line-count estimate of pages and minutes, made again after a pause in the typing. */
import { useEffect, useState } from 'preact/hooks';
import type { Element } from '../../engine/types';
import { estimateOf, type Estimate } from './screenFacts';

/** Each estimate crosses the engine boundary with the whole script, so it waits for a pause. */
const kEstimateDelayMs = 120;

export function useEstimate(elements: readonly Element[], engineKnown: boolean): Estimate {
  const [estimate, setEstimate] = useState(() => estimateOf(elements));
  useEffect(() => {
    if (engineKnown) return;
    const timer = setTimeout(() => setEstimate(estimateOf(elements)), kEstimateDelayMs);
    return () => clearTimeout(timer);
  }, [elements, engineKnown]);
  return estimate;
}
