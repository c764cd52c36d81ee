/** The drawer under the page that shows the Fountain the script serializes to. */
import { useMemo } from 'preact/hooks';
import type { Element } from '../../engine/types';
import { fountainSource } from './screenFacts';

export function SourceDrawer({ elements }: { elements: readonly Element[] }) {
  const text = useMemo(() => fountainSource(elements), [elements]);
  return (
    <section class="source-drawer" aria-label="Fountain source">
      <pre class="source-text">{text}</pre>
    </section>
  );
}
