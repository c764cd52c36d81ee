// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { initEngineForNode } from '../engine';
import type { LayoutEngine } from '../engine/layout';
import type { ShellBridge } from '../host/shell';
import { exportScript, kPdfUnsupported, missingScriptsMessage } from './exportScript';
import type { SaveSetting } from './save';

const input = {
  id: 'a1',
  document: { title: 'Night Bus', elements: [] },
  numbers: true,
  paper: 'a4' as const,
};

function engine(missing: string[]) {
  const pdf = vi.fn(async () => new Uint8Array([37, 80, 68, 70]));
  const value = { pdf, missingScripts: async () => missing } as unknown as LayoutEngine;
  return { load: async () => value, pdf };
}

function desktop(capabilities: Record<string, boolean>, data: unknown = {}): SaveSetting {
  const bridge = {
    capabilities,
    call: async () => ({ ok: true, value: data }),
  } as unknown as ShellBridge;
  return { bridge, download: () => undefined };
}

describe('exporting a PDF', () => {
  it('passes the title, the scene-numbers setting and the paper to the layout engine', async () => {
    const { load, pdf } = engine([]);
    expect(await exportScript('pdf', 'n.pdf', input, desktop({ saveBinary: true }), load)).toBe(
      null,
    );
    expect(pdf).toHaveBeenCalledWith(
      [],
      { title: 'Night Bus', titlePage: null, numbers: true, paper: 'a4' },
      expect.any(Function),
    );
  });

  it.each([
    ['saved with missing scripts', { saveBinary: true }, {}, ['Devanagari'], 'Saved. Devanagari'],
    ['cancelled with missing scripts', { saveBinary: true }, { cancelled: true }, ['Thai'], null],
    ['a host that cannot save bytes', {}, {}, [], kPdfUnsupported],
  ])('%s', async (_name, caps, data, missing, expected) => {
    const message = await exportScript(
      'pdf',
      'n.pdf',
      input,
      desktop(caps, data),
      engine(missing).load,
    );
    if (expected === null || expected === kPdfUnsupported) expect(message).toBe(expected);
    else expect(message).toMatch(new RegExp(`^${expected}`));
  });

  // Each failure says which step failed, in the words of what failed.
  it.each([
    [
      'the engine does not load',
      'load',
      {},
      /^The PDF could not be made — the layout engine did not load \(no wasm\)\. Check the connection/,
    ],
    [
      'the engine fails to lay out',
      'pdf',
      {},
      /^The PDF could not be made — the layout engine failed: no wasm$/,
    ],
    [
      'the host cannot write',
      null,
      { ok: false, error: 'read-only' },
      /^The PDF could not be saved: read-only$/,
    ],
  ] as const)('says so when %s', async (_name, failing, reply, expected) => {
    const { load } = engine([]);
    const broken = async (): Promise<LayoutEngine> => {
      if (failing === 'load') throw new Error('no wasm');
      const value = await load();
      if (failing === 'pdf') value.pdf = async () => Promise.reject(new Error('no wasm'));
      return value;
    };
    const bridge = {
      capabilities: { saveBinary: true },
      call: async () => ('ok' in reply ? reply : { ok: true, value: {} }),
    } as unknown as ShellBridge;
    expect(
      await exportScript('pdf', 'n.pdf', input, { bridge, download: () => undefined }, broken),
    ).toMatch(expected);
  });

  it('says when the host cannot write a text format', async () => {
    await initEngineForNode(
      readFileSync(resolve(import.meta.dirname, '../../../build/wasm/core/fennel_core.wasm')),
    );
    const bridge = {
      capabilities: { saveFile: true },
      call: async () => ({ ok: false, error: 'disk full' }),
    } as unknown as ShellBridge;
    expect(
      await exportScript(
        'fountain',
        'n.fountain',
        input,
        { bridge, download: () => undefined },
        engine([]).load,
      ),
    ).toBe('The Fountain file could not be saved: disk full');
  });

  it('names every missing script', () => {
    expect(missingScriptsMessage(['Devanagari', 'Thai'])).toBe(
      'Saved. Devanagari and Thai text is in the PDF as empty boxes — the engine does not carry a font for it yet.',
    );
    expect(missingScriptsMessage([])).toBeNull();
  });
});
