/**
 * Ways out of the script for a writer without a mouse. Tab and Shift+Tab belong to the element
 * flow while the caret is in the script, so Escape followed by either of them leaves it instead,
 * and F6 (Shift+F6 backwards) moves between the screen's regions: the rail, the menu bar, the
 * script, the find bar and the open panel.
 */
import { useEffect } from 'preact/hooks';

/** What can take the focus with Tab, in document order. */
const kTabbable = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
  '[contenteditable="true"]',
].join(',');

const shown = (el: HTMLElement) => el.getClientRects().length > 0;

export function tabbables(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(kTabbable)].filter(
    (el) => shown(el) && !el.closest('[inert],[aria-hidden="true"]'),
  );
}

/** The tab stop next to `from` (after it, or before it when `back`) outside `from`'s subtree. */
export function stopBeside(root: ParentNode, from: HTMLElement, back: boolean): HTMLElement | null {
  const outside = tabbables(root).filter((el) => el === from || !from.contains(el));
  const at = outside.indexOf(from);
  if (at < 0) return null;
  const n = outside.length;
  if (n < 2) return null;
  return outside[(at + (back ? n - 1 : 1)) % n]!;
}

export interface Region {
  /** The region's element, or null while it is not on the screen. */
  element: () => HTMLElement | null;
  /** Puts the focus into the region. */
  enter: (element: HTMLElement) => void;
}

/** The region after (or before) the one holding `focused`, among those on the screen. */
export function nextRegion(
  regions: readonly Region[],
  focused: Element | null,
  back: boolean,
): { region: Region; element: HTMLElement } | null {
  const present = regions
    .map((region) => ({ region, element: region.element() }))
    .filter((r): r is { region: Region; element: HTMLElement } => r.element !== null);
  if (present.length === 0) return null;
  const at = present.findIndex((r) => focused !== null && r.element.contains(focused));
  const n = present.length;
  const next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
  return present[next]!;
}

/** The first tab stop of a region, preferring a pressed or checked one. */
export function enterFirst(element: HTMLElement): void {
  const stops = tabbables(element);
  const pressed = stops.find((el) => el.getAttribute('aria-pressed') === 'true');
  (pressed ?? stops[0])?.focus();
}

/**
 * Installs the keys on `win` while the screen is open. `script` is the script editor's editable
 * element; the listener runs in the capture phase, before the editor sees the key.
 */
export function useKeyboardReach(
  win: Window,
  script: () => HTMLElement | null,
  regions: () => readonly Region[],
): void {
  useEffect(() => {
    let escaped = false;
    const inScript = (target: EventTarget | null) => {
      const editable = script();
      return editable !== null && target instanceof Node && editable.contains(target);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'F6' && !event.ctrlKey && !event.altKey && !event.metaKey) {
        const next = nextRegion(regions(), win.document.activeElement, event.shiftKey);
        if (next) {
          event.preventDefault();
          next.region.enter(next.element);
        }
        escaped = false;
        return;
      }
      if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
      const wasEscaped = escaped;
      escaped = event.key === 'Escape' && inScript(event.target);
      if (!wasEscaped || event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) {
        return;
      }
      const from = script();
      if (!from || !inScript(event.target)) return;
      const to = stopBeside(win.document, from, event.shiftKey);
      if (!to) return;
      event.preventDefault();
      event.stopPropagation();
      to.focus();
    };
    const onFocusOut = (event: FocusEvent) => {
      if (inScript(event.target)) escaped = false;
    };
    win.addEventListener('keydown', onKey, true);
    win.addEventListener('focusout', onFocusOut, true);
    return () => {
      win.removeEventListener('keydown', onKey, true);
      win.removeEventListener('focusout', onFocusOut, true);
    };
  }, [win]);
}

/** The editor screen's regions in F6 order; the editors are entered through their own focus. */
export function screenRegions(
  root: () => HTMLElement | null,
  focusScript: () => void,
  focusPad: () => void,
): Region[] {
  const find = (selector: string) => () => root()?.querySelector<HTMLElement>(selector) ?? null;
  return [
    { element: find(':scope > .rail'), enter: enterFirst },
    { element: find('.menu-bar'), enter: enterFirst },
    { element: find('.editor-host'), enter: focusScript },
    { element: find('.find-bar'), enter: enterFirst },
    { element: find('.pad-sheet'), enter: focusPad },
    { element: find('.sheet > .panel'), enter: enterFirst },
  ];
}
