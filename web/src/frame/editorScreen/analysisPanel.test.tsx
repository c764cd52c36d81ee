// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import type { Analysis } from '../../engine/types';
import { AnalysisPanel } from './analysisPanel';

let host: HTMLElement;
afterEach(() => {
  render(null, host);
  host.remove();
});

const speaker = (name: string, lines: number) => ({ name, lines, words: lines, share: 0.25 });
const location = (name: string, scenes: number) => ({ name, scenes });

function panel(analysis: Analysis) {
  host = document.body.appendChild(document.createElement('div'));
  act(() => {
    render(<AnalysisPanel analysis={analysis} eighths={null} onRename={() => undefined} />, host);
  });
  const rows = (row: string) =>
    [...host.querySelectorAll(`[data-row="${row}"] .analysis-name`)].map((el) => el.textContent);
  return { speakers: rows('speaker'), locations: rows('location') };
}

describe('the Analysis panel', () => {
  it('puts ties in the alphabetical order of the locale, not of the bytes', () => {
    // In byte order these run Bob, Zoe, anna, Émile.
    const shown = panel({
      speakers: [
        speaker('Bob', 2),
        speaker('Zoe', 2),
        speaker('anna', 2),
        speaker('Émile', 2),
        speaker('Xu', 5),
      ],
      locations: [
        location('ZOO', 1),
        location('ÉCOLE', 1),
        location('bar', 1),
        location('MARKET', 3),
      ],
      scenes: [],
      dialogueWords: 0,
      actionWords: 0,
      languages: [],
    });
    expect(shown.speakers).toEqual(['Xu', 'anna', 'Bob', 'Émile', 'Zoe']);
    expect(shown.locations).toEqual(['MARKET', 'bar', 'ÉCOLE', 'ZOO']);
  });
});
