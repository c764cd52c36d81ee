// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { webStore } from '../host/store';
import { QuotaStorage } from '../host/testing';
import {
  applyView,
  chromeColours,
  kDefaultView,
  readPaper,
  readSwitch,
  readView,
  startView,
} from './view';

const storeWith = (items: Record<string, string>, quota = Infinity) => {
  const storage = new QuotaStorage(quota);
  for (const [key, value] of Object.entries(items)) storage.setItem(key, value);
  return { storage, store: webStore(() => storage) };
};

describe('view settings', () => {
  it.each([
    ['first run', {}, kDefaultView],
    ['not JSON', { 'fennel.view': '{theme' }, kDefaultView],
    ['JSON null', { 'fennel.view': 'null' }, kDefaultView],
    [
      'unknown words and a toolbar',
      { 'fennel.view': '{"theme":"sepia","mode":"focus","layout":"toolbar"}' },
      { theme: 'board', mode: 'classic', layout: 'toolbar' },
    ],
    [
      'all known',
      { 'fennel.view': '{"theme":"goldenrod","mode":"zen","layout":"rail"}' },
      { theme: 'goldenrod', mode: 'zen', layout: 'rail' },
    ],
  ])('reads %s', (_name, items, expected) => {
    expect(readView(storeWith(items).store)).toEqual(expected);
  });

  it('takes only the exact text "on" as on', () => {
    const { store } = storeWith({ 'fennel.numbers': 'yes', 'fennel.typewriter': 'on' });
    expect(readSwitch(store, 'fennel.numbers')).toBe(false);
    expect(readSwitch(store, 'fennel.typewriter')).toBe(true);
  });

  it.each([
    [{}, 'letter'],
    [{ 'fennel.paper': 'a4' }, 'a4'],
    [{ 'fennel.paper': 'A4' }, 'letter'],
    [{ 'fennel.paper': 'legal' }, 'letter'],
  ])('reads the paper from %j as %s', (items, expected) => {
    expect(readPaper(storeWith(items).store)).toBe(expected);
  });

  it('takes a known theme from the address, stores it and drops only that parameter', () => {
    const { store, storage } = storeWith({ 'fennel.view': '{"mode":"minimal"}' });
    const { view, cleanAddress } = startView(store, 'https://x.test/s/abc?a=1&theme=night&b=2#top');
    expect(view).toEqual({ theme: 'night', mode: 'minimal', layout: 'rail' });
    expect(JSON.parse(storage.getItem('fennel.view')!)).toEqual(view);
    expect(cleanAddress).toBe('/s/abc?a=1&b=2#top');
  });

  it('ignores an unknown theme in the address and survives a full store', () => {
    const { store } = storeWith({}, 0);
    expect(startView(store, 'https://x.test/?theme=neon')).toEqual({
      view: kDefaultView,
      cleanAddress: null,
    });
    const { view } = startView(store, 'https://x.test/?theme=draft');
    expect(view.theme).toBe('draft');
  });

  it('applies the markers and the window-chrome colours', () => {
    document.head.innerHTML =
      '<meta name="theme-color" media="(prefers-color-scheme: light)" content="#12171a">' +
      '<meta name="theme-color" media="(prefers-color-scheme: dark)" content="#12171a">';
    applyView(document, { theme: 'auto', mode: 'zen', layout: 'toolbar' }, true, false);
    const root = document.documentElement;
    expect([root.dataset.theme, root.dataset.mode, root.dataset.frame]).toEqual([
      'auto',
      'zen',
      'toolbar',
    ]);
    expect([root.dataset.numbers, root.dataset.typewriter]).toEqual(['on', 'off']);
    const colours = [...document.querySelectorAll('meta')].map((meta) => meta.content);
    expect(colours).toEqual(['#ffffff', '#171b21']);

    applyView(document, { theme: 'goldenrod', mode: 'classic', layout: 'rail' }, false, false);
    expect([...document.querySelectorAll('meta')].map((meta) => meta.content)).toEqual([
      '#f7f1e3',
      '#f7f1e3',
    ]);
    expect(chromeColours('board')).toEqual({ light: '#12171a', dark: '#12171a' });
  });
});
