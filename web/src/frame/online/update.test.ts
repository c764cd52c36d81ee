// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from '../../host/shell';
import { webStore } from '../../host/store';
import { QuotaStorage } from '../../host/testing';
import { createUpdates, kDismissedKey, type UpdateState } from './update';

const origin = 'http://localhost:3000';
const manifest = (version: string, desktop = '0.1.21', download = `${origin}/get`) =>
  new Response(JSON.stringify({ version, desktop, download }));

function setUp(answers: (() => Promise<Response>)[], bridge?: Partial<ShellBridge>) {
  const store = webStore(() => storage);
  const storage = new QuotaStorage();
  const fetchFn = vi.fn(() => answers.shift()?.() ?? Promise.reject(new Error('none left')));
  if (bridge) (window as { __FENNEL_SHELL__?: unknown }).__FENNEL_SHELL__ = bridge;
  const updates = createUpdates(window, store, fetchFn as unknown as typeof fetch);
  const seen: UpdateState[] = [];
  updates.subscribe((state) => seen.push(state));
  return { updates, fetchFn, seen, store };
}

describe('update check', () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date('2026-12-15T10:00:00Z') }));
  afterEach(() => {
    vi.useRealTimers();
    delete (window as { __FENNEL_SHELL__?: unknown }).__FENNEL_SHELL__;
  });

  it('checks 3 seconds after start, fresh and without credentials', async () => {
    const { updates, fetchFn, seen } = setUp([async () => manifest('0.2.0')]);
    const stop = updates.start();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(fetchFn).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchFn).toHaveBeenCalledWith('/version.json', {
      cache: 'no-store',
      credentials: 'omit',
    });
    expect(seen).toEqual([{ kind: 'unknown' }, { kind: 'reload', version: '0.2.0' }]);
    stop();
  });

  it('checks again on focus only after six hours, and stop cancels everything', async () => {
    const { updates, fetchFn } = setUp([
      async () => manifest('0.1.21'),
      async () => manifest('0.1.21'),
      async () => manifest('0.1.21'),
    ]);
    const stop = updates.start();
    // An early focus checks: the last check time starts at zero.
    window.dispatchEvent(new Event('focus'));
    expect(fetchFn).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(fetchFn).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(21_600_000);
    window.dispatchEvent(new Event('focus'));
    expect(fetchFn).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(fetchFn).toHaveBeenCalledTimes(3);
    stop();
    await vi.advanceTimersByTimeAsync(21_600_001);
    window.dispatchEvent(new Event('focus'));
    expect(fetchFn).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['a failed request', () => Promise.reject(new TypeError('offline'))],
    ['a 500', async () => new Response('{}', { status: 500 })],
    ['a body that is not JSON', async () => new Response('<html>')],
    ['a download elsewhere', async () => manifest('0.9.0', '0.9.0', 'https://elsewhere.example/')],
  ])('leaves the state as it was after %s', async (_name, failing) => {
    const { updates, seen } = setUp([async () => manifest('0.1.21'), failing]);
    await updates.check();
    await updates.check();
    expect(seen).toEqual([{ kind: 'unknown' }, { kind: 'current' }]);
  });

  it('compares only the desktop version in the desktop', async () => {
    const bridge = { apiBase: 'https://svc.example', platform: 'linux', capabilities: {} };
    const { updates, fetchFn, seen } = setUp(
      [
        async () => manifest('0.2.0', '0.1.20', 'https://svc.example/get'),
        async () => manifest('0.2.0', '0.1.22', 'https://svc.example/get'),
      ],
      bridge,
    );
    await updates.check();
    expect(fetchFn.mock.calls[0]).toEqual([
      'https://svc.example/version.json',
      { cache: 'no-store', credentials: 'omit' },
    ]);
    expect(seen.at(-1)).toEqual({ kind: 'current' });
    await updates.check();
    expect(seen.at(-1)).toEqual({
      kind: 'download',
      version: '0.1.22',
      download: 'https://svc.example/get',
    });
  });

  it('hides a dismissed version for good and shows a later one', async () => {
    const { updates, seen, store } = setUp([
      async () => manifest('0.1.22'),
      async () => manifest('0.1.23'),
    ]);
    await updates.check();
    const first = updates.state();
    expect(updates.shouldShowNotice(first)).toBe(true);
    updates.dismiss(first);
    expect(store.read(kDismissedKey)).toBe('0.1.22');
    expect(seen).toHaveLength(3);
    expect(updates.shouldShowNotice(first)).toBe(false);
    await updates.check();
    expect(updates.shouldShowNotice(updates.state())).toBe(true);
    expect(updates.shouldShowNotice({ kind: 'current' })).toBe(false);
  });

  it('opens the download through the shell when the host can, else in a new context', () => {
    const call = vi.fn(async () => ({ ok: true }));
    const download: UpdateState = { kind: 'download', version: '0.2.0', download: 'https://x/d' };
    const { updates } = setUp([], {
      apiBase: 'https://x',
      capabilities: { openExternal: true },
      call,
    });
    updates.act(download);
    expect(call).toHaveBeenCalledWith({ type: 'openExternal', payload: { url: 'https://x/d' } });

    delete (window as { __FENNEL_SHELL__?: unknown }).__FENNEL_SHELL__;
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    updates.act(download);
    expect(open).toHaveBeenCalledWith('https://x/d', '_blank', 'noopener,noreferrer');
  });
});
