// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { webStore } from '../../host/store';
import { QuotaStorage } from '../../host/testing';
import { createUpdates } from './update';
import { UpdateNotice } from './updateNotice';

const manifest = (version: string) =>
  new Response(JSON.stringify({ version, desktop: '0.1.21', download: `${location.origin}/d` }));

describe('update notice', () => {
  it('shows a newer version, acts without dismissing, and goes once dismissed', async () => {
    const versions = ['0.2.0', '0.2.1'];
    const fetchFn = vi.fn(async () => manifest(versions.shift()!));
    const storage = new QuotaStorage();
    const updates = createUpdates(
      window,
      webStore(() => storage),
      fetchFn as typeof fetch,
    );
    const act_ = vi.spyOn(updates, 'act').mockImplementation(() => undefined);
    const mount = document.createElement('div');
    await act(() => render(<UpdateNotice updates={updates} />, mount));
    expect(mount.textContent).toBe('');

    await act(() => updates.check());
    expect(mount.querySelector('[role="status"]')?.textContent).toBe(
      'fennel 0.2.0 is ready.Reload✕',
    );
    await act(() => mount.querySelector<HTMLButtonElement>('.button')!.click());
    expect(act_).toHaveBeenCalledWith({ kind: 'reload', version: '0.2.0' });
    expect(mount.querySelector('[role="status"]')).not.toBeNull();

    const close = mount.querySelector<HTMLButtonElement>('[aria-label="Not now"]')!;
    expect(close.title).toBe('Not now');
    await act(() => close.click());
    expect(mount.querySelector('[role="status"]')).toBeNull();

    await act(() => updates.check());
    expect(mount.textContent).toContain('fennel 0.2.1 is ready.');
  });
});
