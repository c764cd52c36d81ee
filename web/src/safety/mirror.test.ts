import { describe, expect, it } from 'vitest';
import { mirrorStatus, timeSince } from './mirror';

const at = Date.parse('2026-03-05T10:00:00.000Z');
const later = (ms: number) => at + ms;

describe('backup status line', () => {
  it.each([
    [0, '0s ago'],
    [-2000, '0s ago'],
    [59_400, '59s ago'],
    [59_600, '1m ago'],
    [89_000, '1m ago'],
    [91_000, '2m ago'],
    [3_600_000, '60m ago'],
  ])('a write %i ms ago was "%s"', (ms, text) => {
    expect(timeSince(at, later(ms))).toBe(text);
  });

  it.each<[string, boolean, number | null, string]>([
    ['before any write', false, null, 'Waiting for the first change…'],
    ['after a write', false, at, 'Last written 12s ago.'],
    ['failed first', true, null, 'The last write failed. Check the file still exists.'],
    [
      'failed after a write',
      true,
      at,
      'The last write failed — nothing saved since 12s ago. Check the file still exists.',
    ],
  ])('%s', (_name, failed, lastWriteAt, text) => {
    expect(mirrorStatus(failed, lastWriteAt, later(12_000))).toBe(text);
  });
});
