/**
 * A value that changes often and is shown in one or two places: it lives outside a screen's
 * state, so a change re-renders only the components that show it, not the whole screen.
 */
import { useSyncExternalStore } from 'preact/compat';
import { useMemo } from 'preact/hooks';

export interface Live<T> {
  get(): T;
  /** Tells the listeners, unless `next` is the same as the value held. */
  set(next: T): void;
  subscribe(listener: () => void): () => void;
}

export function makeLive<T>(initial: T, same: (a: T, b: T) => boolean = Object.is): Live<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      if (same(value, next)) return;
      value = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** One live value for the life of the component. */
export function useLiveValue<T>(initial: T): Live<T> {
  // The initial value counts only on the first render, as with useState.
  return useMemo(() => makeLive(initial), []);
}

/** The value as it is now; the component re-renders whenever it changes. */
export function useLive<T>(live: Live<T>): T {
  return useSyncExternalStore(live.subscribe, live.get);
}
