import { describe, expect, it } from 'vitest';
import type { ShellBridge } from '../host/shell';
import {
  autosaveEntries,
  autosaveHost,
  discardAutosave,
  listAutosaves,
  readAutosave,
  recoverSize,
  writeAutosave,
} from './autosave';

function fakeHost(answer: (type: string, payload: unknown) => unknown, autosaveFile = true) {
  const calls: { type: string; payload?: unknown }[] = [];
  const bridge = {
    capabilities: { autosaveFile },
    call: async (message: { type: string; payload?: unknown }) => {
      calls.push(message);
      return answer(message.type, message.payload);
    },
  } as unknown as ShellBridge;
  return { bridge, calls };
}

describe('autosave list items', () => {
  it('drops items without a string id and fills what is missing', () => {
    const entries = autosaveEntries({
      files: [
        { id: 'a', title: 'Night', savedAtMs: 1_700_000_000_000, size: 2048 },
        { id: 7, title: 'no id' },
        null,
        'text',
        { id: 'b', savedAtMs: 0 },
        { id: 'c', savedAt: '2026-01-02T03:04:05.000Z', title: 5, size: '9' },
      ],
    });
    expect(entries).toEqual([
      { id: 'a', title: 'Night', savedAt: '2023-11-14T22:13:20.000Z', size: 2048 },
      { id: 'b', title: 'untitled', savedAt: '1970-01-01T00:00:00.000Z', size: 0 },
      { id: 'c', title: 'untitled', savedAt: '2026-01-02T03:04:05.000Z', size: 0 },
    ]);
    expect(autosaveEntries({})).toEqual([]);
    expect(autosaveEntries(null)).toEqual([]);
  });

  it.each([
    [0, ''],
    [-3, ''],
    [1, '1 KB'],
    [1535, '1 KB'],
    [1536, '2 KB'],
    [204_800, '200 KB'],
  ])('a file of %i bytes shows "%s"', (size, text) => {
    expect(recoverSize(size)).toBe(text);
  });
});

describe('autosave calls', () => {
  it('in a browser, or without the capability, sends nothing and answers nothing', async () => {
    const { bridge, calls } = fakeHost(() => ({ ok: true }), false);
    const host = autosaveHost(bridge);
    expect(host).toBeUndefined();
    expect(await writeAutosave(host, 'a', 'x')).toBe(false);
    expect(await listAutosaves(host)).toEqual([]);
    expect(await readAutosave(host, 'a')).toBeNull();
    expect(await discardAutosave(host, 'a')).toBe(false);
    expect(autosaveHost(undefined)).toBeUndefined();
    expect(calls).toEqual([]);
  });

  it('reads only text, and treats failures and rejections as nothing', async () => {
    const answers: Record<string, unknown> = {
      'autosave:read': { ok: true, value: { contents: 42 } },
      'autosave:list': { ok: false, error: 'cannot open the folder' },
      'autosave:discard': { ok: true },
    };
    const { bridge, calls } = fakeHost((type) => answers[type]);
    const host = autosaveHost(bridge);
    expect(await readAutosave(host, 'a')).toBeNull();
    expect(await listAutosaves(host)).toEqual([]);
    expect(await discardAutosave(host, 'a')).toBe(true);
    expect(calls.at(-1)).toEqual({ type: 'autosave:discard', payload: { id: 'a' } });

    const rejecting = {
      capabilities: { autosaveFile: true },
      call: () => Promise.reject(new Error('gone')),
    } as unknown as ShellBridge;
    expect(await writeAutosave(rejecting, 'a', 'x')).toBe(false);
    expect(await readAutosave(rejecting, 'a')).toBeNull();
  });
});
