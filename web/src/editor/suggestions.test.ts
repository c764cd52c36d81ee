// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from 'vitest';
import { el, startEngine } from './testing';
import {
  buildVocabularies,
  completionsFor,
  parseHeading,
  score,
  type Vocabularies,
} from './suggestions';
import { cueBaseName } from '../engine';
import type { Element, ElementType } from '../engine/types';

beforeAll(startEngine);

const texts = (v: Vocabularies, name: Exclude<keyof Vocabularies, 'separator'>) =>
  v[name].map((t) => t.text);

/** Completions for a new element of `type` holding `text` at the end of `elements`. */
function offered(elements: Element[], type: ElementType, text: string, other: Element[] = []) {
  const all = [...elements, el(type, text)];
  const cursor = all.length - 1;
  return completionsFor(buildVocabularies(all, cursor, other), type, text, cursor);
}

describe('scene heading parser', () => {
  it.each([
    ['INT. HOUSE — NIGHT', 'INT.', 'HOUSE', 'NIGHT', ' — '],
    ['ext.  road - day', 'ext.', 'road', 'day', ' - '],
    ['INT / EXT. CAR – LATER', 'INT / EXT.', 'CAR', 'LATER', ' – '],
    ['i/e. porch', 'i/e.', 'porch', '', null],
    ['INT.', 'INT.', '', '', null],
    ['INTERIOR ROOM', '', 'INTERIOR ROOM', '', null],
    ['INT HOUSE', '', 'INT HOUSE', '', null],
    ['EST. CITY - DUSK - LATER', 'EST.', 'CITY - DUSK', 'LATER', ' - '],
    ['INT. HOUSE —', 'INT.', 'HOUSE', '', ' — '],
    ['TEA SHOP – DAY - NIGHT — X', '', 'TEA SHOP – DAY - NIGHT', 'X', ' — '],
  ])('%s', (text, prefix, location, time, separator) => {
    expect(parseHeading(text)).toEqual({ prefix, location, time, separator });
  });

  it('takes one trailing extension off a cue', () => {
    expect(cueBaseName('RAVI (V.O.)')).toBe('RAVI');
    expect(cueBaseName(' MEERA (O.S.) (CONT’D) ')).toBe('MEERA (O.S.)');
    expect(cueBaseName('(V.O.)')).toBe('');
  });
});

describe('vocabularies', () => {
  it('gathers from the script, skips the cursor element, and adds built-ins last', () => {
    const script = [
      el('scene_heading', 'int. tea shop – day'),
      el('character', 'Ravi (V.O.)'),
      el('character', 'RAVI'),
      el('scene_heading', 'EXT. ROAD - NIGHT'),
      el('character', 'meer'), // the cursor's element
      el('scene_heading', 'EXT. ROAD - DUSK'),
      el('transition', 'match cut to:'),
    ];
    const v = buildVocabularies(script, 4, [el('character', 'Kumar')]);
    expect(texts(v, 'characters')).toEqual(['Ravi', 'Kumar']);
    expect(v.characters[0]).toMatchObject({ count: 2, position: 2 });
    expect(v.characters[1]!.position).toBeNull();
    expect(texts(v, 'prefixes')).toEqual(['INT.', 'EXT.', 'INT./EXT.']);
    expect(v.prefixes[1]).toMatchObject({ count: 2, position: 3 });
    expect(texts(v, 'locations')).toEqual(['tea shop', 'ROAD']);
    expect(texts(v, 'times')).toEqual([
      'day',
      'NIGHT',
      'DUSK',
      'MORNING',
      'EVENING',
      'CONTINUOUS',
      'LATER',
    ]);
    expect(texts(v, 'transitions')).toEqual([
      'match cut to:',
      'CUT TO:',
      'DISSOLVE TO:',
      'SMASH CUT TO:',
      'FADE OUT.',
    ]);
    // Two headings use the hyphen, one the en dash.
    expect(v.separator).toBe(' - ');
  });

  it('picks the first-met separator on a tie and the em dash with none', () => {
    const heads = (...t: string[]) => t.map((text) => el('scene_heading', text));
    expect(buildVocabularies(heads('A – B', 'C - D'), -1, []).separator).toBe(' – ');
    expect(buildVocabularies(heads('INT. A'), -1, []).separator).toBe(' — ');
  });

  it('scores recency by distance above the cursor', () => {
    const v = buildVocabularies(
      [el('character', 'A'), ...Array(5).fill(el('action', 'x')), el('character', '')],
      6,
      [],
    );
    expect(score(v.characters[0]!, 6)).toBeCloseTo(1 + 8 / (1 + 6 / 6));
    expect(score(v.characters[0]!, 1)).toBeCloseTo(1 + 8 / (1 + 1 / 6));
  });
});

describe('completions', () => {
  const labels = (c: { items: { label: string }[] }) => c.items.map((i) => i.label);
  const puts = (c: { items: { text: string }[] }) => c.items.map((i) => i.text);
  const places = [
    el('scene_heading', 'INT. SHOPPING MALL — DAY'),
    el('scene_heading', 'EXT. TEA SHOP — NIGHT'),
  ];

  it('builds a heading from a letter, a prefix, a place and a time', () => {
    expect(offered([], 'scene_heading', '')).toEqual({
      items: [
        { label: 'INT.', text: 'INT. ' },
        { label: 'EXT.', text: 'EXT. ' },
        { label: 'INT./EXT.', text: 'INT./EXT. ' },
      ],
      exact: false,
    });
    expect(puts(offered(places, 'scene_heading', 'i'))).toEqual(['INT. ', 'INT./EXT. ']);
    expect(puts(offered(places, 'scene_heading', 'INT.'))).toEqual([
      'INT. TEA SHOP — ',
      'INT. SHOPPING MALL — ',
    ]);
    expect(puts(offered([], 'scene_heading', 'INT. '))).toEqual([]);
    const times = offered(places, 'scene_heading', 'INT. TEA SHOP — ');
    expect(labels(times)).toEqual(['NIGHT', 'DAY', 'MORNING', 'EVENING', 'CONTINUOUS', 'LATER']);
    expect(puts(offered(places, 'scene_heading', 'INT. HOUSE —NI — NI'))).toEqual([
      'INT. HOUSE —NI — NIGHT',
    ]);
    expect(offered(places, 'scene_heading', 'int. tea shop — night').exact).toBe(true);
  });

  it('ranks a start above a later word and completes a bare place from places', () => {
    const mall = [...places, el('scene_heading', 'INT. SHOP FLOOR - DAY')];
    expect(labels(offered(mall, 'scene_heading', 'SHOP'))).toEqual([
      'SHOP FLOOR',
      'SHOPPING MALL',
      'TEA SHOP',
    ]);
    expect(puts(offered(places, 'scene_heading', 'tea sh'))).toEqual(['TEA SHOP — ']);
  });

  it('offers spoken names to a cue, never the name it already holds', () => {
    const cast = [el('character', 'Ravi (V.O.)'), el('character', 'RAVIKUMAR')];
    expect(offered(cast, 'character', 'ra')).toMatchObject({ exact: false });
    expect(labels(offered(cast, 'character', 'ra'))).toEqual(['RAVIKUMAR', 'Ravi']);
    const full = offered(cast, 'character', 'RAVI');
    expect(full).toEqual({ items: [{ label: 'RAVIKUMAR', text: 'RAVIKUMAR' }], exact: true });
    expect(labels(offered(cast, 'character', 'x'))).toEqual([]);
    expect(labels(offered(cast, 'dialogue', 'ra'))).toEqual([]);
  });

  it('counts the other document without recency', () => {
    const pad = [el('character', 'ANNA'), el('character', 'ANNA')];
    const script = [el('character', 'ANTON')];
    // ANTON is one element above the cursor: 1 + 8/(1 + 1/6) beats ANNA's plain 2.
    expect(labels(offered(script, 'character', 'AN', pad))).toEqual(['ANTON', 'ANNA']);
  });

  it('keeps at most six, and transitions come from the script first', () => {
    const many = 'ABCDEFGH'.split('').map((c) => el('character', `X${c}`));
    expect(offered(many, 'character', 'x').items).toHaveLength(6);
    expect(labels(offered([el('transition', 'CUT BACK TO:')], 'transition', 'cut'))).toEqual([
      'CUT BACK TO:',
      'CUT TO:',
      'SMASH CUT TO:',
    ]);
  });
});
