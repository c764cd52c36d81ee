// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { menuEntry, RailCommand, useBoundChords, type ScreenCommand } from './screenCommands';

const host = document.createElement('div');
afterEach(() => render(null, host));

describe('bound chords', () => {
  const find = vi.fn();
  const undo = vi.fn();
  const table: ScreenCommand[] = [
    { label: 'Find & replace…', chord: { key: 'F', bound: true }, run: find },
    // Shown in the menu, bound by the editor's key map: the screen leaves it alone.
    { label: 'Undo', chord: { key: 'Z' }, run: undo },
  ];
  function Screen() {
    useBoundChords(() => table);
    return null;
  }

  it.each<[string, KeyboardEventInit, number]>([
    ['Ctrl+F', { key: 'f', ctrlKey: true }, 1],
    ['⌘F', { key: 'f', metaKey: true }, 1],
    ['Ctrl+F with Caps Lock', { key: 'F', ctrlKey: true }, 1],
    ['Shift+Ctrl+F', { key: 'F', ctrlKey: true, shiftKey: true }, 0],
    ['Ctrl+Alt+F', { key: 'f', ctrlKey: true, altKey: true }, 0],
    ['F alone', { key: 'f' }, 0],
    ['Ctrl+Z', { key: 'z', ctrlKey: true }, 0],
  ])('%s', (_name, init, runs) => {
    find.mockClear();
    act(() => render(<Screen />, host));
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true });
    window.dispatchEvent(event);
    expect(find).toHaveBeenCalledTimes(runs);
    expect(event.defaultPrevented).toBe(runs === 1);
    expect(undo).not.toHaveBeenCalled();
  });

  it('stops listening when the screen closes', () => {
    find.mockClear();
    act(() => render(<Screen />, host));
    act(() => render(null, host));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true }));
    expect(find).not.toHaveBeenCalled();
  });
});

describe('one command, two places', () => {
  const zen: ScreenCommand = {
    label: 'Zen',
    shortcut: 'Esc leaves',
    on: true,
    run: () => {},
    rail: { icon: '◯', item: 'zen' },
  };
  const exportCommand: ScreenCommand = {
    label: 'Export…',
    chord: { key: 'E', shift: true },
    run: () => {},
    rail: { icon: '⇪', label: 'Export' },
  };

  it('gives the menu its words, shortcut text and check mark', () => {
    const mac = { mac: true, desktop: false };
    expect(menuEntry(mac, exportCommand)).toMatchObject({ label: 'Export…', shortcut: '⇧⌘E' });
    expect(menuEntry({ mac: false, desktop: true }, zen)).toMatchObject({
      shortcut: 'Esc leaves',
      checked: true,
    });
  });

  it('shows switches pressed on the rail and plain actions without a state', () => {
    act(() =>
      render(
        <>
          <RailCommand command={zen} />
          <RailCommand command={exportCommand} />
        </>,
        host,
      ),
    );
    const [zenButton, exportButton] = host.querySelectorAll('button');
    expect(zenButton!.dataset.item).toBe('zen');
    expect(zenButton!.getAttribute('aria-pressed')).toBe('true');
    expect(exportButton!.textContent).toContain('Export');
    expect(exportButton!.hasAttribute('aria-pressed')).toBe(false);
    expect(exportButton!.hasAttribute('data-item')).toBe(false);
  });
});
