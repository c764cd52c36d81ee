// @vitest-environment jsdom
// A long script's estimate comes from the background engine, a short one's at once; an answer
// for a list the screen has moved on from is dropped.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BackgroundEngine, Estimate } from '../../engine/background';
import type { Element } from '../../engine/types';
import { startEngine } from '../../editor/testing';
import { estimateOf } from './screenFacts';
import { kBackgroundEstimateMin, useEstimate } from './useEstimate';

beforeAll(startEngine);

const asked: { elements: readonly Element[]; answer: (e: Estimate) => Promise<void> }[] = [];
const background = {
  estimate: (elements: readonly Element[]) =>
    new Promise<Estimate>((resolve) =>
      asked.push({
        elements,
        answer: async (estimate) => {
          resolve(estimate);
          await Promise.resolve();
        },
      }),
    ),
} as unknown as BackgroundEngine;

const script = (length: number): Element[] =>
  Array.from({ length }, (_, i) => ({ type: 'action', text: `Line ${i}.`, lang: null }));

let shown: (Estimate | null)[] = [];
function Status(props: { elements: readonly Element[] }) {
  shown.push(useEstimate(props.elements, false, () => background));
  return null;
}

describe('the status estimate', () => {
  let mount: HTMLElement;
  const show = (elements: readonly Element[]) =>
    act(() => render(<Status elements={elements} />, mount));
  beforeEach(() => {
    vi.useFakeTimers();
    asked.length = 0;
    shown = [];
    mount = document.createElement('div');
  });
  afterEach(() => {
    act(() => render(null, mount));
    vi.useRealTimers();
  });

  it('is made at once for a short script and in the background for a long one', async () => {
    const short = script(kBackgroundEstimateMin - 1);
    show(short);
    expect(shown.at(-1)).toEqual(estimateOf(short));
    expect(asked).toHaveLength(0);

    act(() => render(null, mount));
    shown = [];
    const long = script(kBackgroundEstimateMin);
    show(long);
    expect(shown.at(-1)).toBeNull();
    await act(async () => void (await vi.advanceTimersByTimeAsync(0)));
    expect(asked.map((a) => a.elements)).toEqual([long]);
    await act(() => asked[0]!.answer({ pages: 9, minutes: 8 }));
    expect(shown.at(-1)).toEqual({ pages: 9, minutes: 8 });
  });

  it('drops an answer for a list changed since', async () => {
    const first = script(kBackgroundEstimateMin);
    show(first);
    await act(async () => void (await vi.advanceTimersByTimeAsync(0)));
    const second = [...first, ...script(1)];
    show(second);
    await act(async () => void (await vi.advanceTimersByTimeAsync(200)));
    expect(asked.map((a) => a.elements)).toEqual([first, second]);
    await act(() => asked[1]!.answer({ pages: 5, minutes: 5 }));
    await act(() => asked[0]!.answer({ pages: 4, minutes: 4 }));
    expect(shown.at(-1)).toEqual({ pages: 5, minutes: 5 });
  });
});
