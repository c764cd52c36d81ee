// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { LayoutEngine, Pagination, Paper } from '../../engine/layout';
import type { Element } from '../../engine/types';
import { el, startEngine } from '../../editor/testing';
import type { PageBreak } from '../../editor/pageMarks';
import { elementShortcut, shortcut, type Platform } from './platform';
import { scenesOf, statusFacts, windowTitle } from './screenFacts';
import { breaksOf, kLayoutDelayMs, useExactPages } from './useExactPages';

beforeAll(startEngine);

describe('shortcut labels', () => {
  const mac = (desktop: boolean): Platform => ({ mac: true, desktop });
  const other = (desktop: boolean): Platform => ({ mac: false, desktop });
  it.each<[string, Platform, string, string, string]>([
    ['Windows desktop', other(true), 'Shift+Ctrl+E', 'Ctrl+1', 'Ctrl+Z'],
    ['browser elsewhere', other(false), 'Shift+Ctrl+E', 'Ctrl+Alt+1', 'Ctrl+Z'],
    ['browser on a Mac', mac(false), '⇧⌘E', '⌥⌘1', '⌘Z'],
    ['macOS desktop', mac(true), '⇧⌘E', '⌘1', '⌘Z'],
  ])('%s', (_name, platform, exportLabel, sceneHeading, undo) => {
    expect(shortcut(platform, 'E', true)).toBe(exportLabel);
    expect(elementShortcut(platform, 1)).toBe(sceneHeading);
    expect(shortcut(platform, 'Z')).toBe(undo);
  });
});

describe('status line and outline', () => {
  it('counts scenes and elements with singulars', () => {
    expect(statusFacts([el('scene_heading', '')], null).counts).toBe('1 scene · 1 element');
    const five = [
      el('scene_heading', 'INT. A'),
      el('action', 'x'),
      el('scene_heading', '  '),
      el('character', 'RAVI'),
      el('dialogue', 'hi'),
    ];
    expect(statusFacts(five, null).counts).toBe('2 scenes · 5 elements');
    expect(scenesOf(five)).toEqual([
      { n: '1', text: 'INT. A', elIndex: 0 },
      { n: '2', text: '(untitled scene)', elIndex: 2 },
    ]);
  });

  it("lists the script's sections among its scenes", () => {
    const script = [
      el('action', '# ACT ONE'),
      el('scene_heading', 'INT. A'),
      el('action', '## The ferry'),
      el('dialogue', '# not a section'),
      el('action', '/* # cut'),
      el('action', '# still cut */'),
      el('scene_heading', 'EXT. B'),
    ];
    expect(scenesOf(script)).toEqual([
      { n: '', text: 'ACT ONE', elIndex: 0, section: 1 },
      { n: '1', text: 'INT. A', elIndex: 1 },
      { n: '', text: 'The ferry', elIndex: 2, section: 2 },
      { n: '2', text: 'EXT. B', elIndex: 6 },
    ]);
    // A heading in the boneyard is no scene.
    expect(
      scenesOf([el('action', '/*'), el('scene_heading', 'INT. CUT'), el('action', '*/')]),
    ).toEqual([]);
    expect(scenesOf(script.filter((e) => !e.text.includes('cut')))).toEqual([
      { n: '', text: 'ACT ONE', elIndex: 0, section: 1 },
      { n: '1', text: 'INT. A', elIndex: 1 },
      { n: '', text: 'The ferry', elIndex: 2, section: 2 },
      { n: '2', text: 'EXT. B', elIndex: 4 },
    ]);
  });

  it('marks estimates until the engine has a page count', () => {
    const one = [el('action', 'x')];
    expect(statusFacts(one, null)).toMatchObject({ pages: '≈ 1 page', minutes: '≈ 1 min' });
    expect(statusFacts(one, 3)).toMatchObject({
      pages: '3 pages',
      minutes: '≈ 3 min',
      pagesExact: true,
    });
  });

  it('lists languages in order of first use', () => {
    const mixed: Element[] = [
      el('action', 'a'),
      el('dialogue', 'b', { lang: 'ta' }),
      el('action', 'c', { lang: 'en' }),
      el('action', 'd', { lang: 'ta' }),
    ];
    expect(statusFacts(mixed, null).languages).toBe('ta, en');
    expect(statusFacts([el('action', 'a')], null).languages).toBe('—');
  });

  it('titles the window', () => {
    expect(windowTitle('   ')).toBe('fennel');
    expect(windowTitle(' Tomorrow ')).toBe('Tomorrow — fennel');
  });
});

/** Lets the engine's promise chain run to its end. */
async function flush() {
  for (let i = 0; i < 5; i++) await act(async () => {});
}

describe('exact pages', () => {
  const result = (...firsts: (number | null)[]): Pagination => ({
    pages: firsts.map((first, i) => ({ number: i + 1, firstElement: first })),
    pageOf: [],
    eighths: [],
  });

  it('turns pages after the first into breaks', () => {
    expect(breaksOf(result(0, 7, null, 20))).toEqual({
      pages: 4,
      breaks: [
        { element: 7, page: 2 },
        { element: 20, page: 4 },
      ],
    });
  });

  function harness(engine: () => Promise<LayoutEngine>, changedAt?: () => number | null) {
    const mount = document.createElement('div');
    const seen: { pages: number | null; paper: Paper | null; breaks: PageBreak[][] } = {
      pages: null,
      paper: null,
      breaks: [],
    };
    function Probe({ elements, paper }: { elements: Element[]; paper: Paper }) {
      const exact = useExactPages(
        elements,
        paper,
        (b) => seen.breaks.push(b),
        engine,
        undefined,
        changedAt,
      );
      seen.pages = exact?.pages ?? null;
      seen.paper = exact?.paper ?? null;
      return null;
    }
    const show = (elements: Element[], paper: Paper = 'letter') =>
      act(() => render(<Probe elements={elements} paper={paper} />, mount));
    return { seen, show };
  }

  it('paginates 400 ms after the last change and drops a result overtaken by a change', async () => {
    vi.useFakeTimers();
    const pending: ((r: Pagination) => void)[] = [];
    const paginate = vi.fn(() => new Promise<Pagination>((resolve) => pending.push(resolve)));
    const engine = { paginate } as unknown as LayoutEngine;
    const { seen, show } = harness(() => Promise.resolve(engine));
    const first = [el('action', 'a')];
    show(first);
    vi.advanceTimersByTime(kLayoutDelayMs - 1);
    await flush();
    expect(paginate).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await flush();
    expect(paginate).toHaveBeenCalledTimes(1);

    show([el('action', 'b')]); // a change while the first layout is on its way
    pending[0]!(result(0, 5));
    await flush();
    expect(seen).toEqual({ pages: null, paper: null, breaks: [] });

    vi.advanceTimersByTime(kLayoutDelayMs);
    await flush();
    pending[1]!(result(0, 1));
    await flush();
    expect(seen).toEqual({ pages: 2, paper: 'letter', breaks: [[{ element: 1, page: 2 }]] });
    vi.useRealTimers();
  });

  it('counts the pause from the change itself when it is known', async () => {
    vi.useFakeTimers();
    const paginate = vi.fn(() => Promise.resolve(result(0)));
    let changedAt: number | null = null;
    const { show } = harness(
      () => Promise.resolve({ paginate } as unknown as LayoutEngine),
      () => changedAt,
    );
    // Shown 150 ms after the keystroke that made it.
    changedAt = performance.now() - 150;
    show([el('action', 'a')]);
    vi.advanceTimersByTime(kLayoutDelayMs - 151);
    await flush();
    expect(paginate).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await flush();
    expect(paginate).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });

  it('paginates on the chosen paper, again when only the paper changes', async () => {
    vi.useFakeTimers();
    const paginate = vi.fn(() => Promise.resolve(result(0)));
    const { seen, show } = harness(() => Promise.resolve({ paginate } as unknown as LayoutEngine));
    const elements = [el('action', 'a')];
    show(elements);
    vi.advanceTimersByTime(kLayoutDelayMs);
    await flush();
    expect(seen.paper).toBe('letter');
    show(elements, 'a4');
    // The count on hand is still Letter's until the engine answers for A4.
    expect(seen.paper).toBe('letter');
    vi.advanceTimersByTime(kLayoutDelayMs);
    await flush();
    expect(seen.paper).toBe('a4');
    expect(paginate.mock.calls).toEqual([
      [elements, { paper: 'letter' }],
      [elements, { paper: 'a4' }],
    ]);
    vi.useRealTimers();
  });

  it('leaves the estimate when the engine cannot load', async () => {
    vi.useFakeTimers();
    const { seen, show } = harness(() => Promise.reject(new Error('no fonts')));
    show([el('action', 'a')]);
    vi.advanceTimersByTime(kLayoutDelayMs);
    await flush();
    expect(seen).toEqual({ pages: null, paper: null, breaks: [] });
    vi.useRealTimers();
  });
});
