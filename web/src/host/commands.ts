/**
 * The command channel: page-level "fennel:shell" events whose detail is `{ type, payload? }`.
 * Any code on the page may post; subscribers pick out one type each.
 */

export const kCommandEvent = 'fennel:shell';

export type CommandPayload = Record<string, unknown>;

export function postCommand(target: EventTarget, type: string, payload?: CommandPayload): void {
  target.dispatchEvent(new CustomEvent(kCommandEvent, { detail: { type, payload } }));
}

/** Calls `handler` with the payload (or `{}`) of every command of `type`; returns the unsubscriber. */
export function onCommand(
  target: EventTarget,
  type: string,
  handler: (payload: CommandPayload) => void,
): () => void {
  const listener = (event: Event) => {
    const detail: unknown = (event as CustomEvent).detail;
    if (typeof detail !== 'object' || detail === null) return;
    const { type: got, payload } = detail as { type?: unknown; payload?: unknown };
    if (got !== type) return;
    handler(typeof payload === 'object' && payload !== null ? (payload as CommandPayload) : {});
  };
  target.addEventListener(kCommandEvent, listener);
  return () => target.removeEventListener(kCommandEvent, listener);
}
