// @vitest-environment jsdom
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { scriptOutline } from '../engine';
import type { Element } from '../engine/types';
import { OutlineReader, outlineOf } from './outline';
import { el, startEngine } from './testing';

vi.mock('../engine', async (importOriginal) => {
  const engine = await importOriginal<typeof import('../engine')>();
  return { ...engine, scriptOutline: vi.fn(engine.scriptOutline) };
});

beforeAll(startEngine);

const script: Element[] = [
  el('action', '# ACT ONE'),
  { ...el('scene_heading', 'INT. A'), number: '12A' },
  el('action', 'Rain.'),
  el('character', 'RAVI'),
  el('dialogue', 'Hello [[a note that runs on'),
  el('action', 'still inside the note'),
  el('action', 'ends here]] and prints'),
  el('scene_heading', 'EXT. B'),
  el('action', '/* the boneyard opens'),
  el('scene_heading', 'INT. CUT'),
  el('action', 'closes */'),
  el('action', '## The ferry'),
  el('scene_heading', 'INT. C'),
  el('action', 'The end.'),
];

/** Edits as the editor makes them: untouched elements stay the very same records. */
const edits: [string, (list: Element[]) => Element[]][] = [
  ['types in an action', (l) => l.map((e, i) => (i === 2 ? el('action', 'Rain falls.') : e))],
  [
    'splits an action',
    (l) => [...l.slice(0, 2), el('action', 'Ra'), el('action', 'in.'), ...l.slice(3)],
  ],
  ['joins two plain elements', (l) => [...l.slice(0, 2), el('action', 'Rain.RAVI'), ...l.slice(4)]],
  [
    'types a closing bracket inside the note',
    (l) => l.map((e, i) => (i === 5 ? el('action', 'still]] out') : e)),
  ],
  ['removes the boneyard opening', (l) => l.filter((_, i) => i !== 8)],
  ['adds a heading', (l) => [...l.slice(0, 3), el('scene_heading', 'INT. NEW'), ...l.slice(3)]],
  [
    'turns an action into a section',
    (l) => l.map((e, i) => (i === 13 ? el('action', '# ACT TWO') : e)),
  ],
  ['writes a number', (l) => l.map((e, i) => (i === 7 ? { ...e, number: '40' } : e))],
  [
    'pastes a scene',
    (l) => [...l.slice(0, 13), el('scene_heading', 'INT. D'), el('action', 'x'), ...l.slice(13)],
  ],
  ['empties the script', () => [el('action', '')]],
];

describe('the outline kept across edits', () => {
  it('reads the outline the engine gives for the whole script', () => {
    expect(outlineOf(script)).toEqual(scriptOutline(script));
    expect(outlineOf([el('action', 'nothing')])).toEqual([]);
  });

  it.each(edits)('agrees with the engine after an edit that %s', (_name, edit) => {
    const reader = new OutlineReader();
    reader.read(script);
    const edited = edit(script);
    expect(reader.read(edited)).toEqual(scriptOutline(edited));
    // And back again, as undo would.
    expect(reader.read(script)).toEqual(scriptOutline(script));
  });

  it('answers the undo of a pasted scene without asking the engine again', () => {
    const paste = edits.find(([name]) => name === 'pastes a scene')![1];
    const reader = new OutlineReader();
    const before = reader.read(script);
    const pasted = paste(script);
    expect(reader.read(pasted)).toEqual(scriptOutline(pasted));
    vi.mocked(scriptOutline).mockClear();
    expect(reader.read(script)).toEqual(before);
    expect(scriptOutline).not.toHaveBeenCalled();
  });

  it('keeps its entries through edits among plain elements', () => {
    const reader = new OutlineReader();
    const before = reader.read(script);
    const typed = script.map((e, i) => (i === 2 ? el('action', 'Rain falls.') : e));
    expect(reader.read(typed)).toBe(before);
    const split = [...typed.slice(0, 3), el('action', ''), ...typed.slice(3)];
    expect(reader.read(split).map((entry) => entry.element)).toEqual(
      before.map((entry) => (entry.element > 2 ? entry.element + 1 : entry.element)),
    );
  });
});
