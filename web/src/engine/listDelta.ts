/**
 * A long list sent to a worker again and again, as the changes since the last one sent.
 *
 * Copying a feature script's 2,500 elements into a worker costs the page's thread tens of
 * milliseconds; a keystroke changes one of them. The editor keeps every unchanged element the
 * same object from one list to the next, so the sender finds the changed run by identity (the
 * longest common start and end) and sends only that run; the receiver keeps the list it was
 * last sent and splices the run into it.
 *
 * Each list sent is numbered. A delta names the list it applies to; a receiver holding another
 * (a worker started afresh, a request that failed on the way) refuses it, and the sender sends
 * the whole list again.
 */

/** The run an edit replaced: [from, oldTo) of the old list became [from, newTo) of the new. */
export interface ChangedRun {
  from: number;
  oldTo: number;
  newTo: number;
}

/** The smallest run outside which both lists hold the very same items. */
export function changedRun<T>(before: readonly T[], after: readonly T[]): ChangedRun {
  const shorter = Math.min(before.length, after.length);
  let from = 0;
  while (from < shorter && before[from] === after[from]) from++;
  let oldTo = before.length;
  let newTo = after.length;
  while (oldTo > from && newTo > from && before[oldTo - 1] === after[newTo - 1]) {
    oldTo--;
    newTo--;
  }
  return { from, oldTo, newTo };
}

export type ListDelta<T> =
  | { version: number; whole: readonly T[] }
  | {
      version: number;
      /** The version the run is spliced into. */
      base: number;
      start: number;
      /** How many items of the base, from `start`, the run replaces. */
      removed: number;
      inserted: readonly T[];
    };

/** The message a receiver refuses a delta with: the sender sends the whole list next. */
export const kStaleDelta = 'the list this change applies to is not held';

export interface ListSender<T> {
  /** The delta that turns the list last sent into `list`; the whole of it when none was. */
  encode(list: readonly T[]): ListDelta<T>;
  /** Forgets the list last sent, so the next `encode` sends the whole list. */
  reset(): void;
}

export function listSender<T>(): ListSender<T> {
  let last: readonly T[] | null = null;
  let version = 0;
  return {
    encode(list) {
      const previous = last;
      last = list;
      version++;
      if (previous === null) return { version, whole: list };
      const { from, oldTo, newTo } = changedRun(previous, list);
      return {
        version,
        base: version - 1,
        start: from,
        removed: oldTo - from,
        inserted: list.slice(from, newTo),
      };
    },
    reset() {
      last = null;
    },
  };
}

export interface ListReceiver<T> {
  /** The list `delta` describes; throws `kStaleDelta` when it applies to a list not held. */
  apply(delta: ListDelta<T>): readonly T[];
}

export function listReceiver<T>(): ListReceiver<T> {
  let held: readonly T[] | null = null;
  let version = 0;
  return {
    apply(delta) {
      if ('whole' in delta) {
        held = delta.whole;
      } else {
        if (held === null || delta.base !== version) {
          held = null;
          throw new Error(kStaleDelta);
        }
        // A new array each time: the list answered last may still be in use.
        held = held
          .slice(0, delta.start)
          .concat(delta.inserted, held.slice(delta.start + delta.removed));
      }
      version = delta.version;
      return held;
    },
  };
}

/** Whether a request failed because its receiver refused a delta. */
export function refusedDelta(error: unknown): boolean {
  return error instanceof Error && error.message === kStaleDelta;
}

/**
 * Sends `list` through `send` as a delta, and once more whole if the receiver refused it;
 * any other failure is the caller's.
 */
export async function sendList<T, R>(
  sender: ListSender<T>,
  list: readonly T[],
  send: (delta: ListDelta<T>) => Promise<R>,
): Promise<R> {
  try {
    return await send(sender.encode(list));
  } catch (error) {
    // Whatever failed, the receiver may not hold the list just encoded.
    sender.reset();
    if (!refusedDelta(error)) throw error;
    return send(sender.encode(list));
  }
}
