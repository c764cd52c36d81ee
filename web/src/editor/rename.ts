/**
 * Renaming a character: its cues, and optionally its mentions in every other element, with
 * the capitals of what each occurrence replaces kept. In an editor the rename is one change,
 * so one undo takes it back; a stored list (the pad while its editor is closed) is rewritten
 * as it stands.
 */
import { closeHistory } from 'prosemirror-history';
import type { Command } from 'prosemirror-state';
import { cueBaseName } from '../engine';
import type { Element, ElementType } from '../engine/types';
import { matchExpression } from './find';

export interface RenamePlan {
  cues: number;
  mentions: number;
}

export interface RenameOptions {
  mentions: boolean;
}

/** Two names are the same when these are equal. */
export const nameKey = (name: string): string => name.trim().toLocaleUpperCase();

const isBlank = (text: string) => text.trim() === '';
const hasCase = (text: string) => text.toLocaleUpperCase() !== text.toLocaleLowerCase();

/**
 * The name as a whole word anywhere in a text, in any letter case: find's whole-word
 * expression, so a Malayalam or Tamil name does not end at a vowel sign.
 */
export function mentionPattern(name: string): RegExp {
  return matchExpression(name.trim(), { matchCase: false, wholeWord: true }) ?? /(?!)/g;
}

/** The new name written the way the text it replaces was written. */
export function keepCapitals(old: string, newName: string): string {
  const name = newName.trim();
  const upper = name.toLocaleUpperCase();
  const lower = name.toLocaleLowerCase();
  // The writer's own mixed case (McKenzie) wins over anything it replaces.
  if (upper !== lower && name !== upper && name !== lower) return name;
  if (hasCase(old)) {
    if (old === old.toLocaleUpperCase()) return upper;
    const first = String.fromCodePoint(old.codePointAt(0)!);
    const rest = old.slice(first.length);
    if (first === first.toLocaleUpperCase() && rest === rest.toLocaleLowerCase()) {
      return lower.replace(
        /(^|[\s'’-])(\p{L})/gu,
        (_, before: string, letter: string) => before + letter.toLocaleUpperCase(),
      );
    }
    if (old === old.toLocaleLowerCase()) return lower;
  }
  return name;
}

function countMatches(pattern: RegExp, text: string): number {
  pattern.lastIndex = 0;
  let count = 0;
  while (pattern.exec(text) !== null) count++;
  return count;
}

/** How many cues and mentions a rename of `oldName` would change. */
export function renamePlan(oldName: string, elements: readonly Element[]): RenamePlan {
  if (isBlank(oldName)) return { cues: 0, mentions: 0 };
  const key = nameKey(oldName);
  const pattern = mentionPattern(oldName);
  let cues = 0;
  let mentions = 0;
  for (const element of elements) {
    if (element.type === 'character') {
      if (nameKey(cueBaseName(element.text)) === key) cues++;
    } else {
      mentions += countMatches(pattern, element.text);
    }
  }
  return { cues, mentions };
}

/** The element's new text, or null when the rename leaves it as it is. */
export function renameText(
  text: string,
  type: ElementType,
  oldName: string,
  newName: string,
  options: RenameOptions,
): string | null {
  if (isBlank(oldName) || isBlank(newName) || nameKey(oldName) === nameKey(newName)) return null;
  if (type === 'character') {
    const base = cueBaseName(text);
    if (nameKey(base) !== nameKey(oldName)) return null;
    const at = text.indexOf(base);
    return text.slice(0, at) + keepCapitals(base, newName) + text.slice(at + base.length);
  }
  if (!options.mentions) return null;
  const pattern = mentionPattern(oldName);
  if (countMatches(pattern, text) === 0) return null;
  return text.replace(pattern, (match) => keepCapitals(match, newName));
}

/** Every element of the editor that changes, rewritten in one step of its history. */
export function renameCommand(oldName: string, newName: string, options: RenameOptions): Command {
  return (state, dispatch) => {
    const changes: { from: number; to: number; text: string }[] = [];
    state.doc.forEach((node, offset) => {
      const text = renameText(
        node.textContent,
        node.type.name as ElementType,
        oldName,
        newName,
        options,
      );
      if (text !== null) changes.push({ from: offset + 1, to: offset + node.nodeSize - 1, text });
    });
    if (changes.length === 0) return false;
    if (dispatch) {
      // Its own step, never merged into the typing just before it.
      const tr = closeHistory(state.tr);
      for (const change of changes.reverse()) tr.insertText(change.text, change.from, change.to);
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** The same rename on a stored list; null when nothing changes. */
export function renameList(
  elements: readonly Element[],
  oldName: string,
  newName: string,
  options: RenameOptions,
): Element[] | null {
  let changed = false;
  const renamed = elements.map((element) => {
    const text = renameText(element.text, element.type, oldName, newName, options);
    if (text === null) return element;
    changed = true;
    return { ...element, text };
  });
  return changed ? renamed : null;
}

const counted = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

/** The message shown once a rename is applied; the numbers are the plan's. */
export function renamedMessage(
  oldName: string,
  newName: string,
  plan: RenamePlan,
  options: RenameOptions,
): string {
  const parts = [counted(plan.cues, 'cue')];
  if (options.mentions && plan.mentions > 0) parts.push(counted(plan.mentions, 'mention'));
  return `Renamed ${oldName} to ${newName.trim()} — ${parts.join(' and ')}. Undo takes it back.`;
}
