// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from '../host/shell';
import { kAutosaveIntervalMs } from './autosave';
import { flushPage } from './flush';
import { useAutosave } from './useAutosave';

describe('the autosave loop', () => {
  let mount: HTMLElement;
  let writes: string[];
  let answers: boolean[];
  let firsts: number;
  const host = {
    capabilities: { autosaveFile: true },
    call: async (message: { type: string; payload: { id: string; contents: string } }) => {
      writes.push(`${message.payload.id}:${message.payload.contents}`);
      return { ok: answers.shift() ?? true };
    },
  } as unknown as ShellBridge;

  function Screen(props: { id: string; text: string; bridge?: ShellBridge }) {
    useAutosave(
      props.bridge,
      props.id,
      () => props.text,
      () => firsts++,
    );
    return null;
  }
  const show = async (id: string, text: string, bridge: ShellBridge | null = host) => {
    await act(async () =>
      render(<Screen id={id} text={text} bridge={bridge ?? undefined} />, mount),
    );
    await act(async () => undefined);
  };
  const wait = async (ms: number) => {
    await act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  };

  beforeEach(() => {
    vi.useFakeTimers();
    mount = document.createElement('div');
    writes = [];
    answers = [];
    firsts = 0;
  });
  afterEach(async () => {
    await act(async () => render(null, mount));
    vi.useRealTimers();
  });

  it('writes at once, then only changes every 30 seconds, and once more on closing', async () => {
    await show('a', 'one');
    expect(writes).toEqual(['a:one']);
    await wait(kAutosaveIntervalMs);
    expect(writes).toEqual(['a:one']); // confirmed and unchanged: nothing more
    await show('a', 'two');
    await wait(kAutosaveIntervalMs - 1);
    expect(writes).toEqual(['a:one']);
    await wait(1);
    expect(writes).toEqual(['a:one', 'a:two']);
    await show('a', 'three');
    await act(async () => render(null, mount));
    expect(writes).toEqual(['a:one', 'a:two', 'a:three']);
    expect(firsts).toBe(1);
  });

  it('retries a failed write at the next tick, and reports the first confirmed one', async () => {
    answers = [false];
    await show('a', 'one');
    expect(firsts).toBe(0);
    await wait(kAutosaveIntervalMs);
    expect(writes).toEqual(['a:one', 'a:one']);
    expect(firsts).toBe(1);
  });

  it('starts again for another script, which is written at once', async () => {
    await show('a', 'same');
    await show('b', 'same');
    expect(writes).toEqual(['a:same', 'b:same']);
    expect(firsts).toBe(2);
  });

  it('sends nothing without a host', async () => {
    await show('a', 'one', null);
    await wait(3 * kAutosaveIntervalMs);
    await act(async () => render(null, mount));
    expect(writes).toEqual([]);
  });

  it('writes a change at once when the page goes, and lets the window wait for the answer', async () => {
    await show('a', 'one');
    await show('a', 'two');
    window.dispatchEvent(new Event('pagehide'));
    expect(writes).toEqual(['a:one', 'a:two']);
    await act(async () => undefined);

    let release = () => undefined as void;
    const held = {
      ...host,
      call: (message: { payload: { id: string; contents: string } }) => {
        writes.push(`${message.payload.id}:${message.payload.contents}`);
        return new Promise((resolve) => (release = () => resolve({ ok: true })));
      },
    } as unknown as ShellBridge;
    await act(async () => render(null, mount));
    await show('b', 'three', held);
    release();
    await show('b', 'four', held);
    let flushed = false;
    const flushing = flushPage(window).then(() => (flushed = true));
    await act(async () => undefined);
    expect(writes.at(-1)).toBe('b:four');
    expect(flushed).toBe(false); // the window waits for the host's answer
    release();
    await act(async () => void (await flushing));
    expect(flushed).toBe(true);
  });
});
