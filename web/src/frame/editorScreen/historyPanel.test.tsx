// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startEngine } from '../../editor/testing';
import type { Mirror } from '../../safety/useMirror';
import { webStore } from '../../host/store';
import { QuotaStorage } from '../../host/testing';
import { HistoryPanel, kBackupUnsupported, kLivesBrowser, kLivesDesktop } from './historyPanel';

const noop = () => undefined;
const noMirror: Mirror = {
  supported: true,
  target: null,
  lastWriteAt: null,
  failed: false,
  choose: noop,
  reconnect: noop,
  stop: noop,
};

async function show(desktop: boolean, persisted?: () => Promise<boolean>) {
  vi.stubGlobal('navigator', { ...navigator, storage: persisted ? { persisted } : undefined });
  const mount = document.createElement('div');
  await act(async () => {
    render(
      <HistoryPanel
        listing={[]}
        store={webStore(() => new QuotaStorage())}
        desktop={desktop}
        mirror={noMirror}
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

describe('History panel backup section', () => {
  const section = (mirror: Partial<Mirror>) => {
    const mount = document.createElement('div');
    render(
      <HistoryPanel
        listing={[]}
        store={webStore(() => new QuotaStorage())}
        desktop={true}
        mirror={{ ...noMirror, ...mirror }}
        onSave={noop}
        onExport={noop}
        onRestore={noop}
      />,
      mount,
    );
    const backup = mount.querySelector('.history-backup')!;
    return {
      text: backup.textContent,
      bold: backup.querySelector('b')?.textContent ?? null,
      buttons: [...backup.querySelectorAll('button')].map((button) => button.textContent),
    };
  };

  it('shows each of its four states in its own words', () => {
    expect(section({ supported: false })).toEqual({
      text: kBackupUnsupported,
      bold: null,
      buttons: [],
    });
    expect(section({ target: { label: 'night.fountain', needsPermission: true } })).toEqual({
      text:
        'night.fountain is still your backup file — this browser just needs permission to write ' +
        'to it again after a reload.Reconnect night.fountain',
      bold: 'night.fountain',
      buttons: ['Reconnect night.fountain'],
    });
    expect(section({ target: { label: 'night.fountain' } })).toEqual({
      text: 'Mirroring to night.fountain every 30 seconds.Waiting for the first change…Stop mirroring',
      bold: 'night.fountain',
      buttons: ['Stop mirroring'],
    });
    expect(section({})).toEqual({
      text: 'Keep a copy on your own disk, rewritten every 30 seconds as you type.Choose a backup file…',
      bold: null,
      buttons: ['Choose a backup file…'],
    });
  });

  it('says when the last write failed', () => {
    const failed = section({ target: { label: 'b.fountain' }, failed: true });
    expect(failed.text).toContain('The last write failed. Check the file still exists.');
  });
});
