// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Paper } from '../engine/layout/types';
import { ExportDialog } from './exportDialog';

let host: HTMLElement;
afterEach(() => {
  render(null, host);
  host.remove();
});

function show(
  suggestedName: string,
  choosesDestination = false,
  paper: Paper = 'letter',
  revisions = false,
) {
  host = document.body.appendChild(document.createElement('div'));
  const onExport = vi.fn();
  const onCancel = vi.fn();
  act(() => {
    render(
      <ExportDialog
        suggestedName={suggestedName}
        choosesDestination={choosesDestination}
        paper={paper}
        revisions={revisions}
        onExport={onExport}
        onCancel={onCancel}
      />,
      host,
    );
  });
  const field = host.querySelector<HTMLInputElement>('input[name="export-file-name"]')!;
  const exportButton = [...host.querySelectorAll('button')].find(
    (b) => b.textContent === 'Export',
  )!;
  const type = (value: string) =>
    act(() => {
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
  const enter = () =>
    act(() => {
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
  const choose = (label: string) =>
    act(() => {
      host.querySelector<HTMLInputElement>(`input[value="${label}"]`)!.click();
    });
  const extension = () => host.querySelector('[data-export-extension]')!.textContent;
  return { field, exportButton, type, enter, choose, extension, onExport, onCancel };
}

describe('export dialog', () => {
  it('lists the five formats with PDF chosen and the stem in the field', () => {
    const d = show('untitled');
    const labels = [...host.querySelectorAll('.export-format b')].map((b) => b.textContent);
    expect(labels).toEqual(['PDF', 'Fountain', 'Final Draft', 'Plain text', 'fennel project']);
    expect(d.field.value).toBe('untitled');
    expect(d.extension()).toBe('.pdf');
    expect(host.textContent).toContain('This browser saves to its downloads folder.');
  });

  it('switching format changes only the extension; Export trims the field', () => {
    const d = show('night-bus', true);
    expect(host.textContent).toContain("You'll choose the folder next.");
    d.type('  Night Bus ');
    d.choose('fdx');
    expect(d.field.value).toBe('  Night Bus ');
    expect(d.extension()).toBe('.fdx');
    d.enter();
    expect(d.onExport).toHaveBeenCalledWith('Night Bus.fdx', 'fdx', 'letter');
  });

  it('offers the paper for a PDF only, starting from the view setting', () => {
    const papers = () =>
      [...host.querySelectorAll<HTMLInputElement>('input[name="export-paper"]')].map((input) => [
        input.value,
        input.checked,
      ]);
    const d = show('night-bus', false, 'a4');
    expect(papers()).toEqual([
      ['letter', false],
      ['a4', true],
    ]);
    d.choose('fdx');
    expect(papers()).toEqual([]);
    d.choose('pdf');
    d.choose('letter');
    d.enter();
    expect(d.onExport).toHaveBeenCalledWith('night-bus.pdf', 'pdf', 'letter');
  });

  it('asks which revision marks a PDF prints when the script has sets, the current set first', () => {
    const choices = () =>
      [...host.querySelectorAll<HTMLInputElement>('input[name="export-revisions"]')].map(
        (input) => [input.value, input.checked],
      );
    const d = show('night-bus', false, 'letter', true);
    expect(choices()).toEqual([
      ['current', true],
      ['all', false],
      ['none', false],
    ]);
    d.choose('all');
    d.enter();
    expect(d.onExport).toHaveBeenCalledWith('night-bus.pdf', 'pdf', 'letter', 'all');
    d.choose('fdx');
    expect(choices()).toEqual([]);
    render(null, host);
    host.remove();
    show('night-bus');
    expect(choices()).toEqual([]);
  });

  it('a blank field disables Export and Enter does nothing', () => {
    const d = show('x');
    d.type('   ');
    expect(d.exportButton.disabled).toBe(true);
    d.enter();
    act(() => d.exportButton.click());
    expect(d.onExport).not.toHaveBeenCalled();
  });

  it('Escape cancels', () => {
    const d = show('x');
    act(() => {
      d.field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(d.onCancel).toHaveBeenCalledTimes(1);
    expect(d.onExport).not.toHaveBeenCalled();
  });
});
