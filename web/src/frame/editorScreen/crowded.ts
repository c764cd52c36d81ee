/**
 * Whether the outline, the page and a side panel fit side by side. When they do not, the
 * page keeps its whole width and the outline makes way while the panel is open.
 */
import { useLayoutEffect, useState } from 'preact/hooks';

/** The outline's width beside the page, in rem (the style sheet gives it the same). */
const kOutlineRem = 13;

/** Room the sheet needs for the outline, the page with its margins, and `panelWidth`. */
export function roomNeeded(page: HTMLElement, host: HTMLElement, panelWidth: number): number {
  const style = getComputedStyle(host);
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  const sides = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  // The host's scroll bar takes its share too.
  const bar = host.offsetWidth - host.clientWidth;
  return kOutlineRem * rem + page.offsetWidth + sides + bar + panelWidth;
}

export function useCrowded(sheet: { current: HTMLElement | null }, panelOpen: boolean): boolean {
  const [crowded, setCrowded] = useState(false);
  useLayoutEffect(() => {
    const element = sheet.current;
    if (!panelOpen || !element) {
      setCrowded(false);
      return;
    }
    const measure = () => {
      const page = element.querySelector<HTMLElement>('.editor-host > .script-page');
      const host = element.querySelector<HTMLElement>(':scope > .editor-host');
      const panel = element.querySelector<HTMLElement>(':scope > .panel');
      if (!page || !host || !panel) return;
      setCrowded(element.clientWidth < roomNeeded(page, host, panel.offsetWidth));
    };
    measure();
    const watch = new ResizeObserver(measure);
    watch.observe(element);
    return () => watch.disconnect();
  }, [sheet, panelOpen]);
  return crowded;
}
