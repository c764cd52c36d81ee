/**
 * The side panel beside the page: the pad, History or Analysis, one at a time. The pad is a
 * sheet with a closing motion of its own; the other two come and go at once, and opening
 * either of them removes the pad without its motion.
 */
import { useCallback, useRef, useState } from 'preact/hooks';
import type { SheetControl } from './sheet';

export type SidePanel = 'pad' | 'history' | 'analysis';

export interface SidePanelControl {
  panel: SidePanel | null;
  open: (panel: SidePanel) => void;
  /** Closes the panel if it is the one open; the pad with its motion. */
  close: (panel: SidePanel) => void;
  toggle: (panel: SidePanel) => void;
  /** Removes the pad at once, when it is open or closing. */
  closePadNow: () => void;
}

/**
 * `padSheet` shows the pad; it is opened and closed only through the control returned.
 * `onOpen` hears each panel as it opens, before it is drawn.
 */
export function useSidePanel(
  padSheet: SheetControl,
  onOpen: (panel: SidePanel) => void = () => undefined,
): SidePanelControl {
  const [panel, setPanel] = useState<SidePanel | null>(null);
  const latest = useRef(panel);
  latest.current = panel;
  const show = (next: SidePanel | null) => {
    latest.current = next;
    setPanel(next);
  };
  const { open: openPad, close: closePad, closeNow } = padSheet;
  const open = (next: SidePanel) => {
    if (latest.current !== next) onOpen(next);
    if (next === 'pad') openPad();
    else closeNow();
    show(next);
  };
  const close = (which: SidePanel) => {
    if (latest.current !== which) return;
    if (which === 'pad') closePad();
    show(null);
  };
  const closePadNow = useCallback(() => {
    closeNow();
    if (latest.current === 'pad') show(null);
  }, [closeNow]);
  return {
    panel,
    open,
    close,
    toggle: (which) => (latest.current === which ? close(which) : open(which)),
    closePadNow,
  };
}
