// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { webStore, type Store } from '../host/store';
import { QuotaStorage } from '../host/testing';
import { el, startEngine } from '../editor/testing';
import type { Element } from '../engine/types';
import { listVersions, kVersionCheckMs } from './versions';
import { useVersions, type VersionKeeping } from './useVersions';

beforeAll(startEngine);

describe('keeping versions while a script is open', () => {
  let mount: HTMLElement;
  let store: Store;
  let keeping: VersionKeeping;
  function Screen(props: { title: string; elements: Element[] }) {
    keeping = useVersions(store, 'a', () => props);
    return null;
  }
  const show = (title: string, ...texts: string[]) =>
    act(() => render(<Screen title={title} elements={texts.map((t) => el('action', t))} />, mount));
  const kept = () => listVersions(store, 'a').map((version) => version.title);

  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-03-05T10:00:00.000Z') });
    const storage = new QuotaStorage();
    store = webStore(() => storage);
    mount = document.createElement('div');
  });
  afterEach(() => vi.useRealTimers());

  it('checks every minute, refreshing the listing, with five minutes between versions', () => {
    show('one', 'She waits.');
    act(() => void vi.advanceTimersByTime(kVersionCheckMs - 1));
    expect(kept()).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(kept()).toEqual(['one']);
    expect(keeping.listing.map((version) => version.title)).toEqual(['one']);

    show('two', 'She leaves.');
    act(() => void vi.advanceTimersByTime(4 * kVersionCheckMs));
    expect(kept()).toEqual(['one']);
    act(() => void vi.advanceTimersByTime(kVersionCheckMs));
    expect(kept()).toEqual(['two', 'one']);
    expect(keeping.listing).toHaveLength(2);
  });

  it('keeps a version when the screen closes before the first check', () => {
    show('draft', 'Rain.');
    act(() => render(null, mount));
    expect(kept()).toEqual(['draft']);
  });

  it('saves now regardless of the gap, and restoring first keeps the current text', () => {
    show('one', 'First.');
    act(() => keeping.saveNow());
    show('two', 'Second.');
    act(() => keeping.saveNow());
    expect(kept()).toEqual(['two', 'one']);

    show('three', 'Third.');
    const first = keeping.listing[1]!;
    let taken = null as ReturnType<VersionKeeping['takeForRestore']>;
    act(() => {
      taken = keeping.takeForRestore(first.at);
    });
    expect(taken?.title).toBe('one');
    expect(keeping.listing.map((version) => version.title)).toEqual(['three', 'two', 'one']);
    expect(keeping.takeForRestore('2020-01-01T00:00:00.000Z')).toBeNull();
  });
});
