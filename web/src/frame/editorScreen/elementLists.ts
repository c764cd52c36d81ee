/**
 * The editor reports a new element list on every keystroke, but keeps the record of every
 * element it did not touch; facts that do not depend on the cursor's own element can be kept
 * while only that element changes.
 */
import { speechBlockCue } from '../../engine';
import type { Element } from '../../engine/types';

export function sameExcept(a: readonly Element[], b: readonly Element[], skip: number): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (i !== skip && a[i] !== b[i]) return false;
  return true;
}

/**
 * The speech block cue of the element at `index`, asked of the engine again only when
 * something other than the text of that element changed.
 */
export function speechCueLookup() {
  let last: { list: readonly Element[]; index: number; cue: number | null } | null = null;
  return (list: readonly Element[], index: number): number | null => {
    if (index < 0 || index >= list.length) return null;
    if (
      last &&
      last.index === index &&
      last.list[index]?.type === list[index]!.type &&
      sameExcept(last.list, list, index)
    ) {
      last.list = list;
      return last.cue;
    }
    // The walk reads types only, so the texts stay behind.
    const types = list.slice(0, index + 1).map(({ type }) => ({ type, text: '' }));
    const cue = speechBlockCue(types, index);
    last = { list, index, cue };
    return cue;
  };
}
