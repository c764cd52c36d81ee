// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kLatestShowMs, useAfterPaint, type AfterPaint } from './afterPaint';

describe('a value shown after the paint', () => {
  let mount: HTMLElement;
  let value: AfterPaint<string>;
  let renders: string[];
  function Screen() {
    value = useAfterPaint('opened');
    renders.push(value.shown);
    return null;
  }
  /** The next frame, then the task after it. */
  const paint = () =>
    act(() => {
      vi.advanceTimersToNextFrame();
      vi.advanceTimersToNextTimer();
    });

  beforeEach(() => {
    vi.useFakeTimers({
      toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'],
    });
    mount = document.createElement('div');
    renders = [];
    act(() => render(<Screen />, mount));
  });
  afterEach(() => {
    act(() => render(null, mount));
    vi.useRealTimers();
  });

  it('answers the newest at once and shows a burst once, after the frame', () => {
    act(() => {
      value.later('a');
      value.later('ab');
    });
    expect(value.now()).toBe('ab');
    expect(value.shown).toBe('opened');
    act(() => void vi.advanceTimersToNextFrame());
    expect(value.shown).toBe('opened');
    act(() => void vi.advanceTimersToNextTimer());
    expect(value.shown).toBe('ab');
    act(() => value.later('abc'));
    paint();
    expect(renders).toEqual(['opened', 'ab', 'abc']);
  });

  it('shows it anyway where no frame comes', () => {
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
    act(() => value.later('hidden'));
    act(() => void vi.advanceTimersByTime(kLatestShowMs));
    expect(value.shown).toBe('hidden');
  });

  it('lets a value set at once stand over a change still waiting', () => {
    act(() => value.later('stale'));
    act(() => value.atOnce('restored'));
    expect(value.shown).toBe('restored');
    paint();
    act(() => void vi.advanceTimersByTime(kLatestShowMs));
    expect([value.shown, value.now()]).toEqual(['restored', 'restored']);
  });

  it('leaves nothing waiting when the screen goes', () => {
    act(() => value.later('late'));
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    act(() => render(null, mount));
    expect(vi.getTimerCount()).toBe(0);
  });
});
