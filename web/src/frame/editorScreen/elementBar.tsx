/**
 * The element bar under the page: one button per element type and one for dual dialogue,
 * showing and changing the current element of the active editor.
 */
import { useLayoutEffect, useRef } from 'preact/hooks';
import { labelOfType } from '../../engine';
import { ELEMENT_TYPES, type ElementType } from '../../engine/types';
import { dualKeys, elementKeyDescription, elementShortcut, type Platform } from './platform';

export interface ElementBarProps {
  platform: Platform;
  touch: boolean;
  current: ElementType | null;
  /** Null when the cursor is in no speech; otherwise whether its cue is marked dual. */
  dual: boolean | null;
  setType: (type: ElementType) => void;
  toggleDual: () => void;
}

/** Tab and Shift+Tab change the type in the script; this is how the keyboard gets out. */
export const kLeaveHint =
  'Tab and Shift+Tab change the element type. Esc then Tab leaves the script; F6 moves between the rail, the menus, the script and the open panel.';

// A press on the bar never takes the focus from the editor the click then acts on.
const keepFocus = (event: MouseEvent) => event.preventDefault();

/**
 * Marks the sides on which buttons lie out of view ("start", "end" or both), so that a narrow
 * bar shows it scrolls.
 */
function useHiddenSides() {
  const bar = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = bar.current;
    if (!element) return;
    const mark = () => {
      const sides = [];
      if (element.scrollLeft > 1) sides.push('start');
      if (element.scrollLeft + element.clientWidth < element.scrollWidth - 1) sides.push('end');
      element.dataset.more = sides.join(' ');
    };
    element.addEventListener('scroll', mark, { passive: true });
    const watch = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(mark);
    // The observer's first report comes once the bar is laid out with the rest of the screen;
    // reading its size here would lay out the whole screen before the script is on it.
    if (watch) watch.observe(element);
    else mark();
    return () => {
      element.removeEventListener('scroll', mark);
      watch?.disconnect();
    };
  }, []);
  return bar;
}

export function ElementBar(props: ElementBarProps) {
  const { platform } = props;
  const bar = useHiddenSides();
  return (
    <div ref={bar} class="element-bar" role="toolbar" aria-label="Element type" title={kLeaveHint}>
      {ELEMENT_TYPES.map((type, i) => {
        const label = labelOfType(type);
        return (
          <button
            type="button"
            key={type}
            class="element-button"
            data-type={type}
            aria-pressed={props.current === type}
            title={`${label} — ${elementShortcut(platform, i + 1)}`}
            aria-keyshortcuts={elementKeyDescription(platform, i + 1)}
            onMouseDown={keepFocus}
            onClick={() => props.setType(type)}
          >
            {!props.touch && (
              <span class="element-digit" aria-hidden="true">
                {i + 1}
              </span>
            )}
            {label}
          </button>
        );
      })}
      <button
        type="button"
        class="element-button element-dual"
        aria-pressed={props.dual === true}
        disabled={props.dual === null}
        title={`Dual dialogue — two speeches side by side (${dualKeys(platform)})`}
        onMouseDown={keepFocus}
        onClick={props.toggleDual}
      >
        {!props.touch && (
          <span class="element-digit" aria-hidden="true">
            ^
          </span>
        )}
        Dual
      </button>
    </div>
  );
}
