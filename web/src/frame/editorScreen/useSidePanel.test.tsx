// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { kSheetCloseMs, useSheet, type SheetControl } from './sheet';
import { useSidePanel, type SidePanel, type SidePanelControl } from './useSidePanel';

let root: HTMLElement;
let pad: SheetControl;
let side: SidePanelControl;
const opened: SidePanel[] = [];

function Probe() {
  pad = useSheet(() => undefined);
  side = useSidePanel(pad, (panel) => opened.push(panel));
  return null;
}

afterEach(() => {
  act(() => render(null, root));
  root.remove();
  opened.length = 0;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the side panel', () => {
  it('is one of pad, History and Analysis at a time, the pad leaving at once for another', () => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: false, media: query }));
    vi.useFakeTimers();
    root = document.createElement('div');
    document.body.append(root);
    act(() => render(<Probe />, root));

    act(() => side.toggle('pad'));
    expect([side.panel, pad.state]).toEqual(['pad', 'open']);
    act(() => side.toggle('history'));
    expect([side.panel, pad.state]).toEqual(['history', 'closed']);
    act(() => side.open('analysis'));
    act(() => side.open('analysis'));
    expect([side.panel, pad.state]).toEqual(['analysis', 'closed']);
    // Closing a panel that is not the open one leaves the open one.
    act(() => side.close('history'));
    expect(side.panel).toBe('analysis');
    act(() => side.toggle('analysis'));
    expect(side.panel).toBe(null);

    // The pad closes with its motion; choosing a scene meanwhile removes it at once.
    act(() => side.toggle('pad'));
    act(() => side.toggle('pad'));
    expect([side.panel, pad.state]).toEqual([null, 'closing']);
    act(() => side.closePadNow());
    expect(pad.state).toBe('closed');
    act(() => void vi.advanceTimersByTime(kSheetCloseMs));
    expect(pad.state).toBe('closed');

    // Each panel is heard once as it opens, not again while it stays open.
    expect(opened).toEqual(['pad', 'history', 'analysis', 'pad']);
  });
});
