// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { acceptImport, installImportHandshake, withoutImportFragment } from './importHandshake';

const origins = ['https://fennel.page', 'https://write.fennel.page'];
const message = (extra: Record<string, unknown> = {}) => ({
  type: 'fennel:import',
  name: 'Night Bus.fountain',
  text: 'INT. BUS - NIGHT',
  ...extra,
});

describe('import messages', () => {
  it.each([
    ['from the main origin', origins[0], message(), true],
    ['from the former origin', origins[1], message(), true],
    ['a 300-character name', origins[0], message({ name: 'n'.repeat(300) }), true],
    ['a 301-character name', origins[0], message({ name: 'n'.repeat(301) }), false],
    ['another origin', 'https://evil.example', message(), false],
    ['blank text', origins[0], message({ text: ' \n\t ' }), false],
    ['text too long', origins[0], message({ text: 'x'.repeat(5_000_001) }), false],
    ['another type', origins[0], message({ type: 'fennel:ready' }), false],
    ['a name that is not text', origins[0], message({ name: 7 }), false],
    ['not an object', origins[0], 'fennel:import', false],
  ])('%s', (_name, origin, data, accepted) => {
    expect(acceptImport(origin!, data, origins) !== null).toBe(accepted);
  });

  it('drops only the import fragment from the address', () => {
    expect(withoutImportFragment('https://a.b/app/?x=1#import')).toBe('https://a.b/app/?x=1');
    expect(withoutImportFragment('https://a.b/app/#other')).toBeNull();
  });

  it('opens an accepted import and cleans the address without a new history entry', () => {
    window.history.replaceState(null, '', '/write?x=1#import');
    const before = window.history.length;
    const open = vi.fn();
    const stop = installImportHandshake(window, open, origins);
    window.dispatchEvent(
      new MessageEvent('message', { origin: 'https://x.example', data: message() }),
    );
    expect(open).not.toHaveBeenCalled();
    window.dispatchEvent(new MessageEvent('message', { origin: origins[0], data: message() }));
    expect(open).toHaveBeenCalledWith('Night Bus.fountain', 'INT. BUS - NIGHT');
    expect(window.location.pathname + window.location.search + window.location.hash).toBe(
      '/write?x=1',
    );
    expect(window.history.length).toBe(before);
    stop();
    window.dispatchEvent(new MessageEvent('message', { origin: origins[0], data: message() }));
    expect(open).toHaveBeenCalledTimes(1);
  });
});
