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
    const cue = cueWithin(list, index);
    last = { list, index, cue };
    return cue;
  };
}

/** Elements before the current one that the first ask sends; a speech is rarely longer. */
const kFirstReach = 32;

/**
 * The engine's cue for the element at `index`, asked with as little of the script as will
 * do. The walk goes back from the element, so the elements before a stretch only matter when
 * it reaches the stretch's start: a cue put there answers whether it did, and only then is
 * a longer stretch sent. The walk reads types only, so the texts stay behind.
 */
function cueWithin(list: readonly Element[], index: number): number | null {
  for (let reach = kFirstReach; ; reach *= 4) {
    const start = Math.max(0, index - reach);
    const types = list.slice(start, index + 1).map(({ type }) => ({ type, text: '' }));
    if (start === 0) return speechBlockCue(types, index);
    const cue = speechBlockCue([{ type: 'character', text: '' }, ...types], index - start + 1);
    if (cue !== 0) return cue === null ? null : start + cue - 1;
  }
}
