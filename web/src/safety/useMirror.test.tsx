// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kAutosaveIntervalMs } from './autosave';
import type { Backup, BackupTarget } from './backup';
import { useMirror, type Mirror } from './useMirror';

/** A backup that keeps its target in memory and records what it was asked to write. */
function memoryBackup(start: BackupTarget | null) {
  const state = { target: start, written: [] as string[], failing: false, reads: 0 };
  const backup: Backup = {
    supported: true,
    current: async () => {
      state.reads++;
      return state.target;
    },
    reconnect: async () => state.target && { label: state.target.label },
    choose: async (name) => (state.target = { label: name }),
    stop: async () => void (state.target = null),
    write: async (text) => {
      if (state.failing || !state.target) return false;
      state.written.push(text);
      return true;
    },
  };
  return { state, backup };
}

describe('the mirror loop', () => {
  let mount: HTMLElement;
  let mirror: Mirror;
  function Screen(props: { backup: Backup; text: string }) {
    mirror = useMirror(
      props.backup,
      () => props.text,
      () => 'Night.fountain',
    );
    return null;
  }
  const show = async (backup: Backup, text: string) => {
    await act(async () => render(<Screen backup={backup} text={text} />, mount));
    await act(async () => undefined);
  };
  const wait = async (ms: number) => {
    await act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  };

  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-03-05T10:00:00.000Z') });
    mount = document.createElement('div');
  });
  afterEach(() => vi.useRealTimers());

  it('writes the script at once, then changes every 30 seconds, and on closing', async () => {
    const { state, backup } = memoryBackup({ label: 'b.fountain' });
    await show(backup, 'one');
    expect(state.written).toEqual(['one']);
    expect(mirror.lastWriteAt).toBe(Date.parse('2026-03-05T10:00:00.000Z'));
    await show(backup, 'two');
    await wait(kAutosaveIntervalMs - 1);
    expect(state.written).toEqual(['one']);
    await wait(1);
    expect(state.written).toEqual(['one', 'two']);
    await show(backup, 'three');
    await act(async () => render(null, mount));
    expect(state.written).toEqual(['one', 'two', 'three']);
  });

  it('marks a failure, reads the target again, and recovers at the next tick', async () => {
    const { state, backup } = memoryBackup({ label: 'b.fountain' });
    state.failing = true;
    await show(backup, 'one');
    expect(mirror.failed).toBe(true);
    expect(mirror.lastWriteAt).toBeNull();
    expect(state.reads).toBe(2);
    // The same target again does not restart the loop, so nothing is retried at once.
    await wait(kAutosaveIntervalMs - 1);
    expect(state.reads).toBe(2);
    state.failing = false;
    await wait(1);
    expect(state.written).toEqual(['one']);
    expect(mirror.failed).toBe(false);
  });

  it('chooses a file and writes into it at once; stopping leaves the last change unwritten', async () => {
    const { state, backup } = memoryBackup(null);
    await show(backup, 'one');
    expect(mirror.target).toBeNull();
    expect(state.written).toEqual([]);
    await act(async () => mirror.choose());
    await act(async () => undefined);
    expect(mirror.target).toEqual({ label: 'Night.fountain' });
    expect(state.written).toEqual(['one']);
    await show(backup, 'two');
    await act(async () => mirror.stop());
    await wait(kAutosaveIntervalMs);
    expect(mirror.target).toBeNull();
    expect(mirror.lastWriteAt).toBeNull();
    expect(state.written).toEqual(['one']);
  });

  it('writes nothing to a target that needs permission until it is reconnected', async () => {
    const { state, backup } = memoryBackup({ label: 'b.fountain', needsPermission: true });
    await show(backup, 'one');
    await wait(2 * kAutosaveIntervalMs);
    expect(state.written).toEqual([]);
    await act(async () => mirror.reconnect());
    await act(async () => undefined);
    expect(mirror.target).toEqual({ label: 'b.fountain' });
    expect(state.written).toEqual(['one']);
  });
});
