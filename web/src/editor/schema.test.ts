import { describe, expect, it } from 'vitest';
import type { Element } from '../engine/types';
import { docFromElements, editorSchema, elementsFromDoc } from './schema';

describe('revision marks on blocks', () => {
  it('carry a set id both ways and drop anything that is not one', () => {
    const elements: Element[] = [
      { type: 'action', text: 'Marked.', lang: null, revision: 2 },
      { type: 'action', text: 'After a deletion.', lang: null, deletedBefore: 1 },
      { type: 'scene_heading', text: 'INT. ROOM', lang: null, number: '4A', revision: 1 },
      { type: 'action', text: 'Bad ids.', lang: null, revision: 0, deletedBefore: 1.5 },
      { type: 'action', text: 'Plain.', lang: null },
    ];
    const back = elementsFromDoc(docFromElements(editorSchema(), elements));
    expect(back).toEqual([
      elements[0],
      elements[1],
      elements[2],
      { type: 'action', text: 'Bad ids.', lang: null },
      elements[4],
    ]);
  });
});
