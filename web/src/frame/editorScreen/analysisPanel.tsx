/**
 * The Analysis panel: who speaks and how much, dialogue by language, dialogue against action,
 * locations and scenes. Every figure comes from the engine's analysis of the script; a
 * speaker's name starts a rename of that character.
 */
import type { ComponentChildren } from 'preact';
import { eighthsText, languageName } from '../../engine';
import type { Analysis } from '../../engine/types';
import './analysisPanel.css';

export interface AnalysisPanelProps {
  analysis: Analysis;
  /** Each scene's printed length once the layout engine has measured the script. */
  eighths: readonly number[] | null;
  onRename: (name: string) => void;
}

const collator = new Intl.Collator();

/**
 * Most first; ties in the writer's own alphabetical order, so Anna sits beside anna and an
 * accented name beside its base letter, whatever order the engine's byte comparison gave.
 */
export function mostFirst<T>(
  rows: readonly T[],
  count: (row: T) => number,
  name: (row: T) => string,
): T[] {
  return [...rows].sort((a, b) => count(b) - count(a) || collator.compare(name(a), name(b)));
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** Halves round up. */
export const percent = (share: number) => `${Math.floor(share * 100 + 0.5)}%`;

function Share({ share, of }: { share: number; of?: string }) {
  return (
    <>
      <span class="analysis-bar" aria-hidden="true">
        <span class="analysis-fill" style={{ width: `${Math.max(share * 100, 1)}%` }} />
      </span>
      <span class="analysis-number" title={of}>
        {percent(share)}
      </span>
    </>
  );
}

function Section({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="analysis-section" aria-label={title}>
      <h3 class="panel-subheading">{title}</h3>
      {children}
    </section>
  );
}

const Empty = ({ text }: { text: string }) => <p class="analysis-empty">{text}</p>;

export function AnalysisPanel({ analysis, eighths, onRename }: AnalysisPanelProps) {
  const balance = analysis.dialogueWords + analysis.actionWords;
  const balanceShare = (words: number) => (balance === 0 ? '—' : percent(words / balance));
  // A measurement of another list of scenes (the layout lags typing) is not shown.
  const lengths = eighths?.length === analysis.scenes.length ? eighths : null;
  const speakers = mostFirst(
    analysis.speakers,
    (s) => s.lines,
    (s) => s.name,
  );
  const locations = mostFirst(
    analysis.locations,
    (l) => l.scenes,
    (l) => l.name,
  );
  return (
    <aside class="panel analysis-panel" aria-label="Analysis">
      <h2 class="panel-heading">Analysis</h2>
      <p class="analysis-note">Counted from the script itself. No model, nothing sent anywhere.</p>

      <Section title="Who speaks">
        {analysis.speakers.length === 0 ? (
          <Empty text="No dialogue yet." />
        ) : (
          <>
            <p class="analysis-caption">
              Speeches each, and their share of all the dialogue's words
            </p>
            <ul class="analysis-rows">
              {speakers.map((speaker) => (
                <li key={speaker.name} class="analysis-row" data-row="speaker">
                  <button
                    type="button"
                    class="analysis-name analysis-speaker"
                    title={`Rename ${speaker.name} everywhere`}
                    onClick={() => onRename(speaker.name)}
                  >
                    {speaker.name}
                  </button>
                  <span
                    class="analysis-number"
                    title="Speeches: the dialogue and lyric elements under this name's cues"
                    aria-label={counted(speaker.lines, 'speech', 'speeches')}
                  >
                    {speaker.lines}
                  </span>
                  <Share share={speaker.share} of="Share of all the dialogue's words" />
                </li>
              ))}
            </ul>
          </>
        )}
      </Section>

      <Section title="Dialogue by language">
        {analysis.languages.length === 0 ? (
          <Empty text="No dialogue yet." />
        ) : (
          <ul class="analysis-rows">
            {analysis.languages.map((language) => (
              <li key={language.lang ?? ''} class="analysis-row" data-row="language">
                <span class="analysis-name">{languageName(language.lang)}</span>
                <span class="analysis-number">{language.words}</span>
                <Share share={language.share} />
              </li>
            ))}
          </ul>
        )}
      </Section>

      <Section title="Balance">
        <ul class="analysis-rows">
          <li class="analysis-row" data-row="balance">
            <span class="analysis-name">Dialogue</span>
            <span class="analysis-number">{analysis.dialogueWords}</span>
            <span class="analysis-number">{balanceShare(analysis.dialogueWords)}</span>
          </li>
          <li class="analysis-row" data-row="balance">
            <span class="analysis-name">Action</span>
            <span class="analysis-number">{analysis.actionWords}</span>
            <span class="analysis-number">{balanceShare(analysis.actionWords)}</span>
          </li>
        </ul>
      </Section>

      <Section title="Locations">
        {analysis.locations.length === 0 ? (
          <Empty text="No scenes yet." />
        ) : (
          <ul class="analysis-rows">
            {locations.map((location) => (
              <li key={location.name} class="analysis-row" data-row="location">
                <span class="analysis-name">{location.name}</span>
                <span class="analysis-number">
                  {location.scenes} {location.scenes === 1 ? 'scene' : 'scenes'}
                </span>
              </li>
            ))}
          </ul>
        )}
      </Section>

      <Section title="Scenes">
        {analysis.scenes.length === 0 ? (
          <Empty text="No scenes yet." />
        ) : (
          <ol class="analysis-rows">
            {analysis.scenes.map((scene, i) => (
              <li key={scene.n} class="analysis-row" data-row="scene">
                <span class="analysis-number analysis-n">{scene.n}</span>
                <span class="analysis-name analysis-heading">
                  {scene.heading === '' ? 'untitled scene' : scene.heading}
                </span>
                <span
                  class="analysis-number"
                  title="Rough estimate — real page timing needs the layout engine"
                >
                  ≈{scene.estMinutes}m
                </span>
                {lengths && (
                  <span
                    class="analysis-number analysis-eighths"
                    title="Length on the printed page, in eighths of a page"
                  >
                    {eighthsText(lengths[i])} pg
                  </span>
                )}
              </li>
            ))}
          </ol>
        )}
      </Section>
    </aside>
  );
}
