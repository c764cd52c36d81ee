// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { LayoutEngine } from '../engine/layout';
import type { ShellBridge } from '../frame/shell';
import { exportScript, kPdfFailed, kPdfUnsupported, missingScriptsMessage } from './exportScript';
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
  const bridge = { capabilities, call: async () => ({ ok: true, data }) } as unknown as ShellBridge;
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

  it('says the engine did not load when it fails', async () => {
    const failing = async (): Promise<LayoutEngine> => {
      throw new Error('no wasm');
    };
    expect(await exportScript('pdf', 'n.pdf', input, desktop({ saveBinary: true }), failing)).toBe(
      kPdfFailed,
    );
  });

  it('names every missing script', () => {
    expect(missingScriptsMessage(['Devanagari', 'Thai'])).toBe(
      'Saved. Devanagari and Thai text is in the PDF as empty boxes — the engine does not carry a font for it yet.',
    );
    expect(missingScriptsMessage([])).toBeNull();
  });
});
