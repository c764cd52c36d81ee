/**
 * The script's outline — its printed scenes with their numbers, and its section lines — kept
 * across edits. The engine decides what is a scene, what it is numbered and what is a section;
 * the page only knows which elements can play no part in that answer, and asks again only
 * when an edit touched one that can.
 *
 * An element plays no part when it is not a scene heading and holds none of the characters
 * that notes, the boneyard, sections, escapes, centring or page breaks are written with: it is
 * never an entry itself, and what runs on from one element into the next (an open note or
 * boneyard, the scene count) passes it unchanged. So the outline of a script is the outline of
 * the elements that remain once those are left out, and the engine is asked about those alone.
 */
import { scriptOutline } from '../engine';
import { changedRun } from '../engine/listDelta';
import type { Element, OutlineEntry } from '../engine/types';

/** A superset of the characters any mark is made of. */
const kMarkCharacters = /[*_\\[\]/#=<>]/;

const bystanders = new WeakMap<Element, boolean>();

/** Whether the element can neither be an outline entry nor change what the ones after it are. */
export function playsNoPart(element: Element): boolean {
  let answer = bystanders.get(element);
  if (answer === undefined) {
    answer = element.type !== 'scene_heading' && !kMarkCharacters.test(element.text);
    bystanders.set(element, answer);
  }
  return answer;
}

function allPlayNoPart(list: readonly Element[], from: number, to: number): boolean {
  for (let i = from; i < to; i++) if (!playsNoPart(list[i]!)) return false;
  return true;
}

/**
 * The last questions put to the engine and their answers, newest first, which every reader of
 * the same script shares. More than one is kept because undo brings back the very elements of
 * an earlier question: undoing a paste of a scene is answered here instead of by the engine.
 */
const kAskedKept = 4;
let asked: { taking: Element[]; locked: boolean; answer: OutlineEntry[] }[] = [];

const sameRecords = (a: readonly Element[], b: readonly Element[]) =>
  a.length === b.length && a.every((element, i) => element === b[i]);

/**
 * The engine's outline of `elements`, asked about the elements that take part only. With the
 * numbers `locked`, headings added since take their numbers from their neighbours.
 */
export function outlineOf(elements: readonly Element[], locked = false): OutlineEntry[] {
  const taking: Element[] = [];
  const at: number[] = [];
  elements.forEach((element, index) => {
    if (playsNoPart(element)) return;
    taking.push(element);
    at.push(index);
  });
  if (taking.length === 0) return [];
  let found = asked.find((a) => a.locked === locked && sameRecords(a.taking, taking));
  if (found) {
    asked = [found, ...asked.filter((a) => a !== found)];
  } else {
    found = { taking, locked, answer: scriptOutline(taking, locked || undefined) };
    asked = [found, ...asked.slice(0, kAskedKept - 1)];
  }
  return found.answer.map((entry) => ({ ...entry, element: at[entry.element]! }));
}

/**
 * Answers the outline of successive element lists of one script. An edit among elements that
 * play no part leaves the entries as they were (the same array when no element came or went,
 * moved by the count that did otherwise); any other edit asks the engine again.
 */
export class OutlineReader {
  private list: readonly Element[] | null = null;
  private entries: OutlineEntry[] = [];
  private locked = false;

  read(elements: readonly Element[], locked = false): OutlineEntry[] {
    if (elements === this.list && locked === this.locked) return this.entries;
    const previous = locked === this.locked ? this.list : null;
    this.list = elements;
    this.locked = locked;
    if (previous === null) return (this.entries = outlineOf(elements, locked));
    const { from, oldTo, newTo } = changedRun(previous, elements);
    if (!allPlayNoPart(previous, from, oldTo) || !allPlayNoPart(elements, from, newTo)) {
      return (this.entries = outlineOf(elements, locked));
    }
    const shift = newTo - oldTo;
    if (shift !== 0) {
      this.entries = this.entries.map((entry) =>
        entry.element >= oldTo ? { ...entry, element: entry.element + shift } : entry,
      );
    }
    return this.entries;
  }
}
