// @vitest-environment jsdom
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanTitlePage } from '../../engine';
import type { ElementEditor } from '../../editor/editor';
import { el, press, startEngine } from '../../editor/testing';
import type { TitlePage, TitlePageField } from '../../engine/types';
import { isEscapeHandled } from '../../host/escape';
import { PadSheet } from './padSheet';
import { kSheetCloseMs, prefersReducedMotion, useSheet, type SheetControl } from './sheet';
import { TitlePageSheet, withField } from './titlePageSheet';

beforeAll(startEngine);

let root: HTMLElement;
function mount(node: preact.ComponentChild) {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(node, root));
}
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const reduced = (matches: boolean) =>
  vi.stubGlobal('matchMedia', (query: string) => ({ matches, media: query }));

describe('sheet life', () => {
  let sheet: SheetControl;
  const closed = vi.fn();
  function Probe() {
    sheet = useSheet(closed);
    return null;
  }

  it('plays the closing motion for 170 ms, and reopening cancels it', () => {
    reduced(false);
    vi.useFakeTimers();
    closed.mockClear();
    mount(<Probe />);
    act(() => sheet.toggle());
    expect(sheet.state).toBe('open');
    act(() => sheet.toggle());
    expect(sheet.state).toBe('closing');
    act(() => sheet.toggle());
    act(() => void vi.advanceTimersByTime(kSheetCloseMs * 2));
    expect(sheet.state).toBe('open');
    expect(closed).not.toHaveBeenCalled();

    act(() => sheet.close());
    act(() => void vi.advanceTimersByTime(kSheetCloseMs - 1));
    expect(sheet.state).toBe('closing');
    act(() => void vi.advanceTimersByTime(1));
    expect(sheet.state).toBe('closed');
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['reduced motion preferred', () => reduced(true)],
    ['no way to ask', () => vi.stubGlobal('matchMedia', undefined)],
  ])('closes at once with %s', (_name, setUp) => {
    setUp();
    closed.mockClear();
    mount(<Probe />);
    act(() => sheet.open());
    act(() => sheet.close());
    expect(sheet.state).toBe('closed');
    expect(closed).toHaveBeenCalledTimes(1);
    expect(prefersReducedMotion()).toBe(true);
  });

  it('removes the sheet without motion when another panel takes its place', () => {
    reduced(false);
    closed.mockClear();
    mount(<Probe />);
    act(() => sheet.open());
    act(() => sheet.closeNow());
    expect(sheet.state).toBe('closed');
    act(() => sheet.closeNow());
    expect(closed).toHaveBeenCalledTimes(1);
  });
});

describe('pad sheet', () => {
  it('lets the suggestion list use the first Escape, closes on the next, and marks both', () => {
    let suggestionsShowing = true;
    let editor: ElementEditor | null = null;
    const onClose = vi.fn();
    const changes: string[] = [];
    mount(
      <PadSheet
        pad={[el('action', 'a note')]}
        closing={false}
        onClose={onClose}
        autofocus={false}
        typewriter={() => false}
        onEditor={(handle) => (editor = handle)}
        onChange={(list) => changes.push(list.map((e) => e.text).join('|'))}
        suggestionKey={(key) => {
          if (key !== 'Escape' || !suggestionsShowing) return false;
          suggestionsShowing = false;
          return true;
        }}
      />,
    );
    expect(root.querySelector('[role=region]')?.getAttribute('aria-label')).toBe('Private pad');
    expect(changes.at(-1)).toBe('a note');

    const first = press(editor!, 'Escape');
    expect(isEscapeHandled(first)).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
    const second = press(editor!, 'Escape');
    expect(isEscapeHandled(second)).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);

    act(() => render(null, root));
    expect(editor).toBeNull();
  });
});

describe('title page sheet', () => {
  function Harness(props: {
    onState: (title: string, page: TitlePage) => void;
    onClose: () => void;
  }) {
    const [title, setTitle] = useState('');
    const [page, setPage] = useState<TitlePage>({});
    props.onState(title, page);
    return (
      <TitlePageSheet
        title={title}
        titlePage={page}
        closing={false}
        onClose={props.onClose}
        autofocus={true}
        onTitle={setTitle}
        onField={(field, text) => setPage((old) => withField(old, field, text))}
      />
    );
  }

  const type = (label: string, text: string) => {
    const field = root.querySelector<HTMLInputElement>(`[aria-label="${label}"]`)!;
    act(() => {
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };

  it('keeps exactly what was typed and writes only filled fields', () => {
    let title = '';
    let page: TitlePage = {};
    mount(<Harness onState={(t, p) => ((title = t), (page = p))} onClose={() => {}} />);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Title');
    const labels = [...root.querySelectorAll('.tp-field')].map((f) => f.getAttribute('aria-label'));
    expect(labels).toEqual([
      'Title',
      'Credit',
      'Author',
      'Source',
      'Contact',
      'Draft date',
      'Copyright',
      'Notes',
    ]);

    type('Title', 'Kadal');
    expect(title).toBe('Kadal');
    expect(page).toEqual({});

    type('Contact', ' Meera\nmeera@example.com \n');
    type('Author', 'Meera');
    type('Author', '');
    expect(page).toEqual({ contact: ' Meera\nmeera@example.com \n', author: '' });
    expect(cleanTitlePage(page)).toEqual({ contact: 'Meera\nmeera@example.com' });
  });

  it.each<[string, TitlePageField | 'Title']>([
    ['a field', 'Title'],
    ['the notes', 'notes'],
  ])('closes on Escape in %s and marks the press', (_name, field) => {
    const onClose = vi.fn();
    mount(<Harness onState={() => {}} onClose={onClose} />);
    const target = root.querySelector(field === 'Title' ? '.tp-title' : `.tp-${field}`)!;
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true });
    target.dispatchEvent(event);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(isEscapeHandled(event)).toBe(true);
  });

  it('closes on a press on the backdrop, not on the sheet', () => {
    const onClose = vi.fn();
    mount(<Harness onState={() => {}} onClose={onClose} />);
    const down = (node: Element) =>
      node.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    down(root.querySelector('.overlay-sheet')!);
    down(root.querySelector('.tp-author')!);
    expect(onClose).not.toHaveBeenCalled();
    down(root.querySelector('.sheet-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
