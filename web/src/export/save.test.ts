// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { ShellBridge, ShellReply } from '../host/shell';
import { exportFileName, extensionOf, initialFieldName } from './formats';
import {
  choosesDestination,
  saveBytes,
  saveText,
  SaveFailed,
  toBase64,
  type SavePicker,
  type SaveSetting,
} from './save';

function bridge(capabilities: Record<string, boolean>, reply: ShellReply = { ok: true }) {
  const call = vi.fn(async (_message: { type: string; payload?: unknown }) => reply);
  const value = { capabilities, call } as unknown as ShellBridge;
  return { bridge: value, call };
}

function picker(outcome: 'ok' | 'abort' | 'fail') {
  const written: unknown[] = [];
  const options: unknown[] = [];
  const pick: SavePicker = async (given) => {
    options.push(given);
    if (outcome === 'abort') throw new DOMException('The user aborted a request.', 'AbortError');
    if (outcome === 'fail') throw new DOMException('Not allowed', 'NotAllowedError');
    return {
      createWritable: async () => ({
        write: async (data) => void written.push(data),
        close: async () => undefined,
      }),
    };
  };
  return { pick, written, options };
}

function setting(parts: Partial<SaveSetting>) {
  const downloads: { name: string; blob: Blob }[] = [];
  const value: SaveSetting = { ...parts, download: (name, blob) => downloads.push({ name, blob }) };
  return { value, downloads };
}

describe('file names', () => {
  it.each([
    ['night-bus', 'night-bus'],
    ['pilot.final', 'pilot'],
    ['.hidden', '.hidden'],
    ['untitled', 'untitled'],
  ])('the field starts from %j as %j', (suggested, field) => {
    expect(initialFieldName(suggested)).toBe(field);
  });

  it('trims the field, adds the extension, and refuses a blank one', () => {
    expect(exportFileName('  Night Bus  ', 'pdf')).toBe('Night Bus.pdf');
    expect(exportFileName('draft', 'fennel')).toBe('draft.fennel');
    expect(exportFileName('   ', 'fountain')).toBeNull();
    expect(extensionOf('a.b.pdf')).toBe('.pdf');
    expect(extensionOf('noext')).toBe('');
  });
});

describe('choosing where to save', () => {
  it.each([
    ['desktop with saveFile', { bridge: bridge({ saveFile: true }).bridge }, true],
    ['desktop without saveFile', { bridge: bridge({}).bridge }, false],
    ['browser with a picker', { picker: picker('ok').pick }, true],
    ['plain browser', {}, false],
  ])('%s', (_name, parts, expected) => {
    expect(choosesDestination(setting(parts).value)).toBe(expected);
  });
});

describe('saving text', () => {
  it('goes to the desktop host when it can save, and nowhere else', async () => {
    const { bridge: host, call } = bridge({ saveFile: true }, { ok: false, error: 'disk full' });
    const { pick, written } = picker('ok');
    const { value, downloads } = setting({ bridge: host, picker: pick });
    // Its failed write is an error, not a silent success.
    await expect(saveText(value, 'a.fountain', 'INT. ROOM')).rejects.toThrow('disk full');
    expect(call).toHaveBeenCalledWith({
      type: 'saveFile',
      payload: { suggestedName: 'a.fountain', contents: 'INT. ROOM' },
    });
    expect(written).toEqual([]);
    expect(downloads).toEqual([]);
  });

  it('uses the picker, stops when cancelled, and downloads when it fails', async () => {
    const ok = picker('ok');
    const first = setting({ picker: ok.pick });
    await saveText(first.value, 'a.fdx', '<FinalDraft/>');
    expect(ok.written).toEqual(['<FinalDraft/>']);
    expect(ok.options[0]).toEqual({
      suggestedName: 'a.fdx',
      types: [{ description: 'Fountain screenplay', accept: { 'text/plain': ['.fountain'] } }],
    });
    expect(first.downloads).toEqual([]);

    const cancelled = setting({ picker: picker('abort').pick });
    await saveText(cancelled.value, 'a.txt', 'x');
    expect(cancelled.downloads).toEqual([]);

    const failed = setting({ picker: picker('fail').pick });
    await saveText(failed.value, 'a.txt', 'ഒരു');
    expect(failed.downloads.map((d) => d.name)).toEqual(['a.txt']);
    expect(failed.downloads[0]!.blob.type).toBe('text/plain;charset=utf-8');
    expect(await failed.downloads[0]!.blob.text()).toBe('ഒരു');
  });

  it('downloads in a desktop host without the saveFile capability', async () => {
    const { bridge: host, call } = bridge({ saveBinary: true });
    const { value, downloads } = setting({ bridge: host });
    await saveText(value, 'a.fountain', 'x');
    expect(call).not.toHaveBeenCalled();
    expect(downloads).toHaveLength(1);
  });
});

describe('saving bytes', () => {
  const bytes = new Uint8Array([37, 80, 68, 70, 0, 255]);

  it.each([
    ['no saveBinary', {}, { ok: true }, 'unsupported', 0],
    ['saved', { saveBinary: true }, { ok: true, value: {} }, 'saved', 1],
    ['cancelled', { saveBinary: true }, { ok: true, value: { cancelled: true } }, 'cancelled', 1],
  ] as const)('desktop host: %s', async (_name, caps, reply, result, calls) => {
    const { bridge: host, call } = bridge({ saveFile: true, ...caps }, reply);
    const { value, downloads } = setting({ bridge: host });
    expect(await saveBytes(value, 'x.pdf', bytes, 'application/pdf')).toBe(result);
    expect(call).toHaveBeenCalledTimes(calls);
    if (calls) {
      expect(call.mock.calls[0]![0]).toEqual({
        type: 'saveFile',
        payload: { suggestedName: 'x.pdf', contents: 'JVBERgD/', encoding: 'base64' },
      });
    }
    expect(downloads).toEqual([]);
  });

  it('a failed desktop write is an error, not a silent success', async () => {
    const { bridge: host } = bridge({ saveBinary: true }, { ok: false, error: 'read-only' });
    await expect(
      saveBytes(setting({ bridge: host }).value, 'x.pdf', bytes, 'application/pdf'),
    ).rejects.toBeInstanceOf(SaveFailed);
  });

  it.each([
    ['ok', 'saved', 0],
    ['abort', 'cancelled', 0],
    ['fail', 'saved', 1],
  ] as const)('browser picker %s gives %s', async (outcome, result, downloads) => {
    const chosen = picker(outcome);
    const saved = setting({ picker: chosen.pick });
    expect(await saveBytes(saved.value, 'Night Bus.pdf', bytes, 'application/pdf')).toBe(result);
    expect(saved.downloads).toHaveLength(downloads);
    expect(chosen.options[0]).toEqual({
      suggestedName: 'Night Bus.pdf',
      types: [{ description: 'PDF', accept: { 'application/pdf': ['.pdf'] } }],
    });
  });

  it('downloads with the media type when nothing else is there', async () => {
    const { value, downloads } = setting({});
    expect(await saveBytes(value, 'x.pdf', bytes, 'application/pdf')).toBe('saved');
    expect(downloads[0]!.blob.type).toBe('application/pdf');
    expect(new Uint8Array(await downloads[0]!.blob.arrayBuffer())).toEqual(bytes);
  });

  it('encodes large inputs in chunks to standard padded Base64', () => {
    const big = new Uint8Array(100_001).map((_, i) => (i * 7) & 255);
    expect(toBase64(big)).toBe(Buffer.from(big).toString('base64'));
    expect(toBase64(new Uint8Array([1]))).toBe('AQ==');
  });
});
