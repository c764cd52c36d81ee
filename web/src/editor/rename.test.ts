// @vitest-environment jsdom
import { undoDepth } from 'prosemirror-history';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  keepCapitals,
  renameCommand,
  renameList,
  renamedMessage,
  renamePlan,
  renameText,
} from './rename';
import { el, makeEditor, startEngine } from './testing';

beforeAll(startEngine);

describe('keeping capitals', () => {
  it.each([
    ['RAVI', 'kumar', 'KUMAR'],
    ['Ravi', 'mary-jane', 'Mary-Jane'],
    ['Ravi', "o'brien anne", "O'Brien Anne"],
    ['ravi', 'KUMAR', 'kumar'],
    ['RAVI', 'McKenzie', 'McKenzie'],
    ['rAVI', 'kumar', 'kumar'],
    ['രവി', 'kumar', 'kumar'],
    ['Ravi', 'കുമാർ', 'കുമാർ'],
  ])('%s renamed to %s is %s', (old, name, expected) => {
    expect(keepCapitals(old, `  ${name} `)).toBe(expected);
  });
});

describe('renaming one element', () => {
  const on = { mentions: true };
  it.each([
    ['character', 'RAVI (V.O.)', 'KUMAR (V.O.)'],
    ['character', '  Ravi  (cont’d)', '  Kumar  (cont’d)'],
    ['character', 'RAVIKUMAR', null],
    ['character', 'LATHA', null],
    ['action', 'Ravi waits. RAVI shouts; ravi’s bag.', 'Kumar waits. KUMAR shouts; kumar’s bag.'],
    ['action', 'Ravichandran and Ravi.', 'Ravichandran and Kumar.'],
    ['dialogue', 'x1Ravi and Ravi2 stay.', null],
    ['parenthetical', '(to Ravi)', '(to Kumar)'],
    ['transition', 'RAVI CUTS TO:', 'KUMAR CUTS TO:'],
  ] as const)('%s "%s"', (type, text, expected) => {
    expect(renameText(text, type, 'Ravi', 'kumar', on)).toBe(expected);
  });

  it('leaves mentions alone without the option, and changes nothing for a case-only rename', () => {
    expect(renameText('Ravi waits.', 'action', 'RAVI', 'kumar', { mentions: false })).toBeNull();
    expect(renameText('RAVI', 'character', 'RAVI', 'Ravi', on)).toBeNull();
    expect(renameText('RAVI', 'character', ' ', 'Kumar', on)).toBeNull();
  });

  it('matches a Malayalam name whole, not up to its vowel sign', () => {
    // "രവി" ends in a vowel sign; "രവിയെ" continues the word and is not the name.
    expect(renameText('രവി വന്നു. രവിയെ കണ്ടു.', 'action', 'രവി', 'കുമാർ', on)).toBe(
      'കുമാർ വന്നു. രവിയെ കണ്ടു.',
    );
    expect(renameText('ര വന്നു', 'action', 'ര', 'ക', on)).toBe('ക വന്നു');
    expect(renameText('രവി വന്നു', 'action', 'ര', 'ക', on)).toBeNull();
  });
});

describe('plan and message', () => {
  const elements = [
    el('character', 'RAVI (V.O.)'),
    el('dialogue', 'Ravi? Ravi.'),
    el('character', 'ravi'),
    el('action', 'Ravichandran waits for Ravi.'),
    el('character', 'RAVIKUMAR'),
  ];
  it('counts cues by name and mentions everywhere else', () => {
    expect(renamePlan('Ravi', elements)).toEqual({ cues: 2, mentions: 3 });
    expect(renamePlan('  ', elements)).toEqual({ cues: 0, mentions: 0 });
  });

  it.each([
    [
      { cues: 2, mentions: 3 },
      true,
      'Renamed RAVI to Kumar — 2 cues and 3 mentions. Undo takes it back.',
    ],
    [
      { cues: 1, mentions: 1 },
      true,
      'Renamed RAVI to Kumar — 1 cue and 1 mention. Undo takes it back.',
    ],
    [{ cues: 2, mentions: 3 }, false, 'Renamed RAVI to Kumar — 2 cues. Undo takes it back.'],
    [{ cues: 1, mentions: 0 }, true, 'Renamed RAVI to Kumar — 1 cue. Undo takes it back.'],
  ])('%j with mentions %s', (plan, mentions, message) => {
    expect(renamedMessage('RAVI', ' Kumar ', plan, { mentions })).toBe(message);
  });

  it('rewrites a stored list, or answers null when nothing changes', () => {
    const renamed = renameList(elements, 'Ravi', 'kumar', { mentions: true });
    expect(renamed?.map((e) => e.text)).toEqual([
      'KUMAR (V.O.)',
      'Kumar? Kumar.',
      'kumar',
      'Ravichandran waits for Kumar.',
      'RAVIKUMAR',
    ]);
    expect(renameList(elements, 'Latha', 'Mary', { mentions: true })).toBeNull();
  });
});

describe('renaming in an editor', () => {
  it('is one undo step, separate from the typing before it', () => {
    const editor = makeEditor([
      el('scene_heading', 'INT. BUS - NIGHT'),
      el('character', 'RAVI', { dual: false }),
      el('dialogue', 'Ravi is here.'),
      el('character', 'LATHA'),
      el('character', 'RAVI (O.S.)', { dual: true }),
    ]);
    editor.view.dispatch(editor.view.state.tr.insertText('!', 2));
    const before = editor.elements().map((e) => e.text);
    expect(editor.run(renameCommand('RAVI', 'kumar', { mentions: true }))).toBe(true);
    expect(editor.elements().map((e) => e.text)).toEqual([
      'I!NT. BUS - NIGHT',
      'KUMAR',
      'Kumar is here.',
      'LATHA',
      'KUMAR (O.S.)',
    ]);
    expect(editor.elements()[4].dual).toBe(true);
    const depth = undoDepth(editor.view.state);
    editor.undo();
    expect(undoDepth(editor.view.state)).toBe(depth - 1);
    expect(editor.elements().map((e) => e.text)).toEqual(before);
    expect(editor.run(renameCommand('NOBODY', 'kumar', { mentions: true }))).toBe(false);
    editor.destroy();
  });
});
