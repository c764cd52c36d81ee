// @vitest-environment jsdom
import { TextSelection } from 'prosemirror-state';
import { beforeAll, describe, expect, it } from 'vitest';
import { dualPairing } from '../engine';
import { ELEMENT_TYPES, type Element, type ElementType } from '../engine/types';
import { dualKey } from './dualPlugin';
import { el, makeEditor, startEngine } from './testing';

beforeAll(startEngine);

/** Scenes of speeches, some of them marked dual, so pairs form, break and form again. */
function script(): Element[] {
  const elements: Element[] = [];
  for (let scene = 0; scene < 6; scene++) {
    elements.push(el('scene_heading', `INT. ROOM ${scene}`), el('action', 'They sit.'));
    for (let speech = 0; speech < 4; speech++) {
      elements.push(
        el('character', `SPEAKER ${speech}`, { dual: (scene + speech) % 3 === 1 }),
        el('parenthetical', 'quietly'),
        el('dialogue', 'A line of speech.'),
      );
    }
  }
  return elements;
}

/** A small deterministic generator, so a failure can be replayed. */
function random(seed: number) {
  return (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
}

const blockStart = (doc: import('prosemirror-model').Node, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
};

describe('dual pairs kept across structural edits', () => {
  it('agrees with the engine over the whole script after every edit', () => {
    const editor = makeEditor(script());
    const { view } = editor;
    const pick = random(7);
    for (let step = 0; step < 100; step++) {
      const { doc } = view.state;
      const index = pick(doc.childCount);
      const start = blockStart(doc, index);
      const node = doc.child(index);
      const tr = view.state.tr;
      switch (pick(5)) {
        case 0: // split the block, as Enter does
          tr.split(start + 1 + pick(node.content.size + 1));
          break;
        case 1: // join it to the one before, as Backspace at its start does
          if (index > 0) tr.join(start);
          break;
        case 2: // another type
          tr.setNodeMarkup(start, view.state.schema.nodes[ELEMENT_TYPES[pick(7)]!]!);
          break;
        case 3: // the dual mark flipped
          tr.setNodeAttribute(start, 'dual', node.attrs.dual !== true);
          break;
        default: // a scene's worth of blocks removed
          tr.delete(start, blockStart(doc, Math.min(doc.childCount - 1, index + 1 + pick(8))));
      }
      if (!tr.docChanged) continue;
      tr.setSelection(TextSelection.atStart(tr.doc));
      view.dispatch(tr);
      const elements = editor.elements().map(({ type, dual }) => ({
        type: type as ElementType,
        text: '',
        dual,
      }));
      const expected = dualPairing(elements).map((side) => side ?? null);
      expect(dualKey.getState(view.state)!.sides, `after step ${step}`).toEqual(expected);
    }
    // The markers drawn are the ones a fresh editor on the same script draws.
    const fresh = makeEditor(editor.elements());
    const sidesDrawn = (dom: HTMLElement) =>
      [...dom.querySelectorAll('.dual-side')].map((marker) => marker.className);
    expect(sidesDrawn(view.dom)).toEqual(sidesDrawn(fresh.view.dom));
    fresh.destroy();
    editor.destroy();
  }, 30_000);
});
