/**
 * Locked scenes stay: while the scene numbers are locked, a scene the writer deletes comes
 * back as its heading alone, reading OMITTED, with its number — the engine says which scenes
 * went and where their headings stand. The heading is appended to the deleting change, so undo
 * takes both back together.
 *
 * Typing inside elements never deletes a heading, so only changes of the element structure
 * that took a numbered heading away are looked at.
 */
import type { Node as PmNode } from 'prosemirror-model';
import { Plugin, PluginKey } from 'prosemirror-state';
import { keepOmittedScenes } from '../engine';
import { replaceDiffering } from './adopt';
import { changedBlocks } from './changedBlocks';
import { numbersLocked } from './pageMarks';
import { writersChange } from './revisionsPlugin';
import { elementCache, elementsFromDoc } from './schema';
import { textOnlyChanges } from './textOnly';

const lockedScenesKey = new PluginKey('lockedScenes');

/** The written numbers of the headings among the blocks [from, to). */
function numbersIn(doc: PmNode, from: number, to: number): string[] {
  const numbers: string[] = [];
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    if (node.type.name === 'scene_heading' && typeof node.attrs.number === 'string') {
      numbers.push(node.attrs.number);
    }
  }
  return numbers;
}

export function lockedScenesPlugin(): Plugin {
  return new Plugin({
    key: lockedScenesKey,
    appendTransaction(transactions, before, state) {
      if (!numbersLocked(state) || !transactions.some(writersChange)) return null;
      if (transactions.every((t) => !t.docChanged || textOnlyChanges(t) !== null)) return null;
      const { from, oldTo, to } = changedBlocks(before.doc, state.doc);
      const kept = new Set(numbersIn(state.doc, from, to));
      if (numbersIn(before.doc, from, oldTo).every((n) => kept.has(n))) return null;
      const after = keepOmittedScenes(
        elementsFromDoc(before.doc, elementCache),
        elementsFromDoc(state.doc, elementCache),
      );
      const tr = replaceDiffering(state.tr, state.doc, after);
      return tr.docChanged ? tr : null;
    },
  });
}
