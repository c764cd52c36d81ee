// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { ElementBar } from './elementBar';
import type { Platform } from './platform';

let host: HTMLElement;
afterEach(() => {
  render(null, host);
  host.remove();
});

function bar(platform: Platform) {
  host = document.body.appendChild(document.createElement('div'));
  act(() => {
    render(
      <ElementBar
        platform={platform}
        touch={false}
        current="character"
        dual={false}
        setType={() => undefined}
        toggleDual={() => undefined}
      />,
      host,
    );
  });
  return host.querySelector<HTMLElement>('[role="toolbar"]')!;
}

describe('the element bar', () => {
  it.each<[string, Platform, string, string]>([
    ['a browser elsewhere', { mac: false, desktop: false }, 'Ctrl+Shift+D', 'Ctrl+Alt+1'],
    ['the desktop host elsewhere', { mac: false, desktop: true }, 'Ctrl+Shift+D', 'Ctrl+1'],
    ['a browser on macOS', { mac: true, desktop: false }, '⇧⌘D', '⌥⌘1'],
  ])('names the keys in %s', (_, platform, dual, first) => {
    const toolbar = bar(platform);
    const buttons = [...toolbar.querySelectorAll('button')];
    expect(buttons.at(-1)?.title).toBe(`Dual dialogue — two speeches side by side (${dual})`);
    expect(buttons[0]?.title).toBe(`Scene Heading — ${first}`);
    // The bar's own tooltip says how the keyboard leaves the script.
    expect(toolbar.title).toMatch(/Esc then Tab leaves the script; F6 moves between/);
  });
});
