/**
 * The View menu ("Theme and mode"), opened from the rail on both screens. Choosing a theme,
 * frame or mode applies it and closes the menu; the page switches and the paper apply and
 * leave it open.
 */
import { useEffect, useRef, useState } from 'preact/hooks';
import { kAppVersion } from './about';
import { markEscapeHandled } from '../host/escape';
import type { ViewProps } from './viewProps';
import { PAPERS } from '../host/papers';
import { ENGLISHES, FRAMES, MODES, THEMES, type FrameId, type ModeId } from './view';

function Swatch({ ground, accent }: { ground: string | null; accent: string | null }) {
  if (!ground || !accent) return <span class="swatch swatch-auto" aria-hidden="true" />;
  return (
    <span
      class="swatch"
      aria-hidden="true"
      style={{ background: ground, borderColor: accent, '--swatch-accent': accent }}
    />
  );
}

/** Little pictures of where things sit: rail, bars, outline and page. */
function FrameDiagram({ frame }: { frame: FrameId }) {
  return (
    <svg class="diagram" viewBox="0 0 40 28" aria-hidden="true">
      <rect x="0.5" y="0.5" width="39" height="27" rx="2" class="d-frame" />
      {frame === 'rail' ? (
        <rect x="0.5" y="0.5" width="8" height="27" class="d-bar" />
      ) : (
        <rect x="0.5" y="0.5" width="39" height="5" class="d-bar" />
      )}
      <rect
        x={frame === 'rail' ? 15 : 12}
        y={frame === 'rail' ? 4 : 9}
        width="16"
        height="20"
        class="d-page"
      />
    </svg>
  );
}

function ModeDiagram({ mode }: { mode: ModeId }) {
  return (
    <svg class="diagram" viewBox="0 0 40 28" aria-hidden="true">
      <rect x="0.5" y="0.5" width="39" height="27" rx="2" class="d-frame" />
      {mode !== 'zen' && <rect x="0.5" y="0.5" width="6" height="27" class="d-bar" />}
      {mode === 'classic' && <rect x="7" y="3" width="7" height="20" class="d-side" />}
      {mode === 'classic' && <rect x="7" y="24.5" width="32.5" height="3" class="d-bar" />}
      <rect x={mode === 'zen' ? 12 : 16} y="4" width="16" height="20" class="d-page" />
    </svg>
  );
}

export function ViewMenu(props: ViewProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      markEscapeHandled(event);
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    // Capture phase, so the menu sees Escape before zen mode does.
    window.addEventListener('keydown', onKey, true);
    box.current?.querySelector<HTMLElement>('[aria-checked="true"]')?.focus();
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  const { view, setView } = props;
  const choose = (change: Parameters<typeof setView>[0]) => {
    setView(change);
    setOpen(false);
  };

  return (
    <div class="view-menu-anchor" ref={box}>
      <button
        type="button"
        class="rail-item"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span class="rail-icon" aria-hidden="true">
          ◐
        </span>
        <span class="rail-label">View</span>
      </button>
      {open && (
        <div class="view-menu" role="menu" aria-label="Theme and mode">
          <div class="menu-heading" role="presentation">
            Theme
          </div>
          {THEMES.map((theme) => (
            <button
              type="button"
              key={theme.id}
              role="menuitemradio"
              aria-checked={view.theme === theme.id}
              class="menu-choice"
              data-theme-choice={theme.id}
              onClick={() => choose({ theme: theme.id })}
            >
              <Swatch ground={theme.ground} accent={theme.accent} />
              <span class="choice-text">
                <span class="choice-label">{theme.label}</span>
                <span class="choice-note">{theme.note}</span>
              </span>
            </button>
          ))}
          <div class="menu-heading" role="presentation">
            Frame
          </div>
          {FRAMES.map((frame) => (
            <button
              type="button"
              key={frame.id}
              role="menuitemradio"
              aria-checked={view.layout === frame.id}
              class="menu-choice"
              onClick={() => choose({ layout: frame.id })}
            >
              <FrameDiagram frame={frame.id} />
              <span class="choice-text">
                <span class="choice-label">{frame.label}</span>
                <span class="choice-note">{frame.note}</span>
              </span>
            </button>
          ))}
          <div class="menu-heading" role="presentation">
            Mode
          </div>
          {MODES.map((mode) => (
            <button
              type="button"
              key={mode.id}
              role="menuitemradio"
              aria-checked={view.mode === mode.id}
              class="menu-choice"
              onClick={() => choose({ mode: mode.id })}
            >
              <ModeDiagram mode={mode.id} />
              <span class="choice-text">
                <span class="choice-label">{mode.label}</span>
                <span class="choice-note">{mode.note}</span>
              </span>
            </button>
          ))}
          <div class="menu-heading" role="presentation">
            Page
          </div>
          <PageSwitch
            label="Scene numbers"
            note="In the margin, and in the exported file as #1#"
            on={props.numbers}
            set={props.setNumbers}
          />
          <PageSwitch
            label="Revision marks"
            note="A bar in the set's colour beside each revised element"
            on={props.revisionMarks}
            set={props.setRevisionMarks}
          />
          <PageSwitch
            label="Typewriter scrolling"
            note="The line you are writing stays in the middle of the screen"
            on={props.typewriter}
            set={props.setTypewriter}
          />
          <div class="menu-choice menu-paper" role="group" aria-label="Paper">
            <span class="choice-text" aria-hidden="true">
              <span class="choice-label">Paper</span>
              <span class="choice-note">Page marks, the page count and the PDF follow it</span>
            </span>
            <span class="paper-choices">
              {PAPERS.map((paper) => (
                <button
                  type="button"
                  key={paper.id}
                  role="menuitemradio"
                  aria-checked={props.paper === paper.id}
                  class="paper-choice"
                  onClick={() => props.setPaper(paper.id)}
                >
                  <span class="menu-radio" aria-hidden="true" />
                  {paper.label}
                </button>
              ))}
            </span>
          </div>
          <div class="menu-heading" role="presentation">
            Spelling
          </div>
          <PageSwitch
            label="Spelling"
            note="Misspelt words underlined, each in its own language"
            on={props.spelling}
            set={props.setSpelling}
          />
          <div class="menu-choice menu-paper" role="group" aria-label="English spelling">
            <span class="choice-text" aria-hidden="true">
              <span class="choice-label">English</span>
              <span class="choice-note">The dictionary Latin letters are checked in</span>
            </span>
            <span class="paper-choices">
              {ENGLISHES.map((english) => (
                <button
                  type="button"
                  key={english.id}
                  role="menuitemradio"
                  aria-checked={props.english === english.id}
                  class="paper-choice"
                  onClick={() => props.setEnglish(english.id)}
                >
                  <span class="menu-radio" aria-hidden="true" />
                  {english.label}
                </button>
              ))}
            </span>
          </div>
          <div class="menu-version" role="presentation">
            fennel {kAppVersion}
            {props.update?.kind === 'current' && ' up to date'}
            {props.update?.kind === 'newer' && (
              <>
                {' '}
                <button
                  type="button"
                  role="menuitem"
                  class="link-button"
                  onClick={props.update.act}
                >
                  {props.update.version} available
                </button>
              </>
            )}
          </div>
        </div>
      )}
    </div>
  );
}

function PageSwitch(props: {
  label: string;
  note: string;
  on: boolean;
  set: (on: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="menuitemcheckbox"
      aria-checked={props.on}
      class="menu-choice menu-check"
      onClick={() => props.set(!props.on)}
    >
      <span class="menu-box" aria-hidden="true" />
      <span class="choice-text">
        <span class="choice-label">{props.label}</span>
        <span class="choice-note">{props.note}</span>
      </span>
    </button>
  );
}
