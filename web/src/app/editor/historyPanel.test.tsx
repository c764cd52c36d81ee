// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startEngine } from '../../editor/testing';
import { webStore } from '../store';
import { QuotaStorage } from '../testing';
import { HistoryPanel, kLivesBrowser, kLivesDesktop } from './HistoryPanel';

const noop = () => undefined;

async function show(desktop: boolean, persisted?: () => Promise<boolean>) {
  vi.stubGlobal('navigator', { ...navigator, storage: persisted ? { persisted } : undefined });
  const mount = document.createElement('div');
  await act(async () => {
    render(
      <HistoryPanel
        listing={[]}
        store={webStore(() => new QuotaStorage())}
        desktop={desktop}
        onSave={noop}
        onExport={noop}
        onRestore={noop}
      />,
      mount,
    );
  });
  // In a browser the note waits for the platform's answer, which arrives later.
  if (!desktop) {
    await vi.waitFor(async () => {
      await act(async () => undefined);
      if (!mount.querySelector('[data-note="persistence"]')) throw new Error('no answer yet');
    });
  }
  const note = (name: string) => mount.querySelector(`[data-note="${name}"]`)?.textContent ?? null;
  return { lives: note('lives'), persistence: note('persistence') };
}

describe('History panel notes', () => {
  beforeAll(startEngine);
  afterEach(() => vi.unstubAllGlobals());

  it('in the desktop says the script lives in the app and asks nothing of the browser', async () => {
    const persisted = vi.fn(async () => true);
    expect(await show(true, persisted)).toEqual({ lives: kLivesDesktop, persistence: null });
    expect(persisted).not.toHaveBeenCalled();
  });

  it.each([
    ['persistent', async () => true, /^This browser has marked the storage persistent — it won’t/],
    ['not persistent', async () => false, /^This browser has not marked the storage persistent,/],
    [
      'a failed question as not persistent',
      async () => Promise.reject(new Error('no')),
      /^This browser has not marked/,
    ],
  ])('in a browser reports storage that is %s', async (_name, persisted, text) => {
    const notes = await show(false, persisted);
    expect(notes.lives).toBe(kLivesBrowser);
    expect(notes.persistence).toMatch(text);
  });
});
