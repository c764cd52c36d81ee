import { describe, expect, it } from 'vitest';
import { cardMeta, coverHue, fnv1a, rowMeta, saveTime } from './format';

describe('home screen display rules', () => {
  it('derives the cover hue from the FNV-1a hash of the id', () => {
    expect(fnv1a('')).toBe(2166136261);
    expect(coverHue('abc')).toBe(35);
    // UTF-16 code units, not bytes: a non-ASCII id hashes by its code units.
    expect(fnv1a('é')).toBe(Math.imul(2166136261 ^ 0xe9, 16777619) >>> 0);
    for (const id of ['3b241101-e2bb-4255-8caf-4136c566a962', 'x', 'தமிழ்']) {
      const hue = coverHue(id);
      expect(Number.isInteger(hue) && hue >= 0 && hue <= 360).toBe(true);
    }
  });

  it.each([
    [1, undefined, '1 scene'],
    [0, undefined, '0 scenes'],
    [2, 3, '2 scenes · ≈3 min'],
    [1, 1, '1 scene · ≈1 min'],
  ])('meta line for %i scenes and %s minutes', (scenes, minutes, expected) => {
    expect(cardMeta(scenes, minutes)).toBe(expected);
  });

  it('shows save times with day, short month and two-digit hour and minute', () => {
    const shown = saveTime('2026-08-09T14:05:00.000Z', 'en-GB');
    expect(shown).toMatch(/^9 Aug(,| at)? \d\d:05$/);
    expect(saveTime('not a time', 'en-GB')).toBe('');
    expect(saveTime(undefined, 'en-GB')).toBe('');
    expect(rowMeta(1, 'garbage', 'en-GB')).toBe('1 scene · ');
  });
});
