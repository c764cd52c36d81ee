// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import { speechBlockCue } from '../../engine';
import type { Element } from '../../engine/types';
import { el, startEngine } from '../../editor/testing';
import { speechCueLookup } from './elementLists';

beforeAll(startEngine);

describe('the speech cue of the current element', () => {
  it('is the engine’s answer over the whole script, for every element', () => {
    // A speech far longer than the first stretch asked about, short ones, and speech with
    // no cue at the very start of the script.
    const script: Element[] = [
      el('dialogue', 'no cue above'),
      el('parenthetical', 'still none'),
      el('action', 'x'),
      el('character', 'LONG'),
      ...Array.from({ length: 150 }, (_, i) =>
        el(i % 3 === 0 ? 'parenthetical' : 'dialogue', `line ${i}`),
      ),
      el('action', 'y'),
      el('character', 'SHORT'),
      el('dialogue', 'hi'),
      el('transition', 'CUT TO:'),
      el('dialogue', 'orphan'),
    ];
    const cueOf = speechCueLookup();
    script.forEach((_, index) => {
      expect(cueOf(script, index), `at ${index}`).toBe(speechBlockCue(script, index));
    });
    expect(cueOf(script, 153)).toBe(3);
  });
});
