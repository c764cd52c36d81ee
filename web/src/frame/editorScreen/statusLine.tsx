/**
 * The line under the page: the element at the cursor, the counts, the pages and minutes, the
 * languages, where the script is saved, and the work under way.
 */
import { useMemo } from 'preact/hooks';
import { labelOfType } from '../../engine';
import type { Paper } from '../../engine/layout/types';
import type { Element, RevisionSet } from '../../engine/types';
import type { Mirror } from '../../safety/useMirror';
import { paperLabel } from '../../host/papers';
import { useCursor, type Cursor } from './cursor';
import { useLive, type Live } from '../../host/live';
import { statusFacts } from './screenFacts';
import { useEstimate } from './useEstimate';
import { useRecent } from './useRecent';

/** How long the status line says "just now" after Ctrl+S. */
const kSavedNowMs = 2500;

export function StatusLine({
  elements,
  cursor,
  enginePages,
  paper,
  mirror,
  manualSaves,
  refused,
  progress,
  opening,
  revision,
}: {
  elements: readonly Element[];
  cursor: Cursor;
  enginePages: number | null;
  paper: Paper;
  mirror: Mirror;
  /** How many times the writer has saved with Ctrl+S: each says "just now" for a while. */
  manualSaves: number;
  /** The browser refused the last library write. */
  refused: boolean;
  /** Work under way that the writer waits for, such as a PDF being made. */
  progress: Live<string | null>;
  /** How much of a long script is drawn while it opens, in percent; null once it all is. */
  opening: Live<number | null>;
  /** The revision set marking changes, when one is. */
  revision: RevisionSet | null;
}) {
  const current = useCursor(cursor);
  const justSaved = useRecent(manualSaves, kSavedNowMs);
  const estimate = useEstimate(elements, enginePages !== null);
  const facts = useMemo(
    () => statusFacts(elements, enginePages, estimate),
    [elements, enginePages, estimate],
  );
  return (
    <footer class="status-line">
      <OpeningItem opening={opening} />
      {revision !== null && (
        <span
          class="status-item status-revision"
          data-status="revision"
          title={`Every element you add or change is marked ${revision.name}`}
        >
          <span class="revision-swatch" style={{ background: revision.color }} aria-hidden="true" />{' '}
          {revision.name} revision
        </span>
      )}
      <span class="status-item" data-status="element">
        Element <b>{current.type ? labelOfType(current.type) : '—'}</b>
      </span>
      <span class="status-item" data-status="counts">
        {facts.counts}
      </span>
      <span
        class="status-item"
        data-status="pages"
        title={
          facts.pagesExact
            ? `Laid out by the engine: the pages the PDF will have, ${paperLabel(paper)}`
            : 'An estimate from line counts — the exact count appears once the layout engine has loaded'
        }
      >
        {facts.pages}
      </span>
      <span
        class="status-item"
        data-status="minutes"
        title="Rough estimate — real page timing arrives with the layout engine"
      >
        {facts.minutes}
      </span>
      <span class="status-item desktop-only" data-status="languages">
        Languages {facts.languages}
      </span>
      <span class="status-item" data-status="saved" title="Where this script is saved right now">
        {refused ? (
          <span class="status-pending">Not saved on this device</span>
        ) : (
          <>
            Saved <b>device</b>
          </>
        )}
        {justSaved && !refused && <span class="status-just-saved"> just now</span>}
        {mirror.target &&
          (mirror.lastWriteAt !== null ? (
            <>
              {' · '}
              <b>file</b>
            </>
          ) : (
            <>
              {' · '}
              <span class="status-pending">file pending</span>
            </>
          ))}
      </span>
      <span class="status-item status-progress" role="status">
        <LiveText live={progress} />
      </span>
      <span class="status-gap" />
      <span class="status-item status-hint desktop-only">
        <kbd>Tab</kbd> cycle element
      </span>
      <span class="status-item status-hint desktop-only">
        <kbd>Enter</kbd> next element
      </span>
    </footer>
  );
}

/** Each slice of a script being opened moves this on without re-rendering the line. */
function OpeningItem({ opening }: { opening: Live<number | null> }) {
  const percent = useLive(opening);
  if (percent === null) return null;
  return (
    <span class="status-item" data-status="opening" role="status">
      Opening… {percent}%
    </span>
  );
}

function LiveText({ live }: { live: Live<string | null> }) {
  return <>{useLive(live)}</>;
}
