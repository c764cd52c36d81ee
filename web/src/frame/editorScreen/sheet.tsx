/**
 * What the pad and the title page sheet share: the open / closing / closed life with its
 * 170 ms closing motion, and the frame — a backdrop over the script area and a page-sized
 * sheet with a close button.
 */
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

/** How long the closing motion runs before the sheet leaves the page; matches the CSS. */
export const kSheetCloseMs = 170;

export type SheetState = 'open' | 'closing' | 'closed';

/** A preference that cannot be read counts as reduced: a sheet that vanishes at once is safe. */
export function prefersReducedMotion(win: Window | undefined = globalThis.window): boolean {
  try {
    const query = win?.matchMedia?.('(prefers-reduced-motion: reduce)');
    return query ? query.matches : true;
  } catch {
    return true;
  }
}

export interface SheetControl {
  state: SheetState;
  open: () => void;
  /** Plays the closing motion (none with reduced motion), then reports the close. */
  close: () => void;
  /** Removes the sheet without the motion. */
  closeNow: () => void;
  /** The opening control: opens a closed or closing sheet, closes an open one. */
  toggle: () => void;
}

/** `onClosed` runs once each time the sheet has left the page. */
export function useSheet(onClosed: () => void): SheetControl {
  const [state, setState] = useState<SheetState>('closed');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ state, onClosed });
  latest.current = { state, onClosed };

  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const finish = useCallback(() => {
    cancel();
    if (latest.current.state === 'closed') return;
    latest.current.state = 'closed';
    setState('closed');
    latest.current.onClosed();
  }, []);
  const open = useCallback(() => {
    cancel();
    latest.current.state = 'open';
    setState('open');
  }, []);
  const close = useCallback(() => {
    if (latest.current.state !== 'open') return;
    if (prefersReducedMotion()) return finish();
    latest.current.state = 'closing';
    setState('closing');
    timer.current = setTimeout(finish, kSheetCloseMs);
  }, [finish]);
  const toggle = useCallback(
    () => (latest.current.state === 'open' ? close() : open()),
    [open, close],
  );

  useEffect(() => cancel, []);
  return { state, open, close, closeNow: finish, toggle };
}

export interface SheetFrameProps {
  kind: 'pad' | 'title-page';
  label: string;
  closeLabel: string;
  closeTitle: string;
  closing: boolean;
  onClose: () => void;
  onKeyDown: (event: KeyboardEvent) => void;
  children: ComponentChildren;
}

export function SheetFrame(props: SheetFrameProps) {
  const onBackdrop = (event: MouseEvent) => {
    if (event.target === event.currentTarget) props.onClose();
  };
  return (
    <div
      class={`sheet-backdrop sheet-backdrop-${props.kind}${props.closing ? ' closing' : ''}`}
      onMouseDown={onBackdrop}
    >
      <section
        class={`overlay-sheet ${props.kind}-sheet`}
        role="region"
        aria-label={props.label}
        onKeyDown={props.onKeyDown}
      >
        <button
          type="button"
          class="sheet-close"
          aria-label={props.closeLabel}
          title={props.closeTitle}
          onClick={props.onClose}
        >
          ✕
        </button>
        {props.children}
      </section>
    </div>
  );
}
