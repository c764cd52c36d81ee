// @vitest-environment jsdom
import { render } from 'preact';
import { describe, expect, it, vi } from 'vitest';
import { FileChooser } from './fileChooser';

describe('FileChooser', () => {
  it('tells the writer which file could not be read, and why', async () => {
    const host = document.createElement('div');
    const told: string[] = [];
    const opened: string[] = [];
    render(
      <FileChooser
        chooser={{ current: null }}
        onFile={(name) => opened.push(name)}
        onUnreadable={(message) => told.push(message)}
      />,
      host,
    );
    const input = host.querySelector('input')!;
    const unreadable = {
      name: 'draft.fountain',
      arrayBuffer: () => Promise.reject(new Error('permission denied')),
    };
    Object.defineProperty(input, 'files', { value: [unreadable] });
    input.dispatchEvent(new Event('change'));
    await vi.waitFor(() =>
      expect(told).toEqual(['“draft.fountain” could not be read: permission denied']),
    );
    expect(opened).toEqual([]);
  });
});
