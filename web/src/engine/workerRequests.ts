// The one envelope between the page and the modules it runs in dedicated workers (layout,
// spelling, and the background core): each request posted with an id, its reply (or the
// progress it reports first) matched back by that id. Both sides are here: `workerRequests`
// for the page, `answerRequests` for the worker.

import { errorText } from './errorText';

/** What a worker sends back for a request. */
export type WorkerReply =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; error: string }
  /** Sent before the answer, as the request goes on (a PDF's pages). */
  | { id: number; progress: number };

/** A call as it crosses: the caller's fields and the envelope's id. */
export type WorkerRequest<Call extends object> = Call & { id: number };

export interface WorkerRequests<Call extends object> {
  /** `onProgress` hears the progress the request reports before its answer. */
  send(
    call: Call,
    transfer?: Transferable[],
    onProgress?: (progress: number) => void,
  ): Promise<unknown>;
  /** Ends the worker; what is still waiting fails. */
  close(): void;
}

/** The messages the waiting requests fail with when the worker fails or is closed. */
export interface WorkerFailures {
  failed: string;
  closed: string;
}

export function workerRequests<Call extends object>(
  worker: Worker,
  failures: WorkerFailures,
): WorkerRequests<Call> {
  const waiting = new Map<
    number,
    {
      resolve: (value: unknown) => void;
      reject: (e: Error) => void;
      onProgress?: (progress: number) => void;
    }
  >();
  let next = 1;
  const failAll = (error: Error) => {
    for (const { reject } of waiting.values()) reject(error);
    waiting.clear();
  };
  worker.onmessage = (event: MessageEvent<WorkerReply>) => {
    const reply = event.data;
    const entry = waiting.get(reply.id);
    if (!entry) return;
    if ('progress' in reply) {
      entry.onProgress?.(reply.progress);
      return;
    }
    waiting.delete(reply.id);
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(new Error(reply.error));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    failAll(new Error(event.message ? `${failures.failed}: ${event.message}` : failures.failed));
  };
  return {
    send(call, transfer = [], onProgress) {
      const id = next++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject, onProgress });
        const request: WorkerRequest<Call> = { ...call, id };
        try {
          worker.postMessage(request, transfer);
        } catch (error) {
          // A call that cannot be copied to the worker never reaches it.
          waiting.delete(id);
          reject(error instanceof Error ? error : new Error(errorText(error)));
        }
      });
    },
    close() {
      worker.terminate();
      failAll(new Error(failures.closed));
    },
  };
}

/** The part of a worker's global scope the envelope uses. */
export interface WorkerScope {
  onmessage: ((event: MessageEvent) => unknown) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

/**
 * The worker's side: runs `handle` for each request strictly in the order the page sent them
 * and posts its answer, or the words of its failure. An answer of bytes is handed over, not
 * copied.
 */
export function answerRequests<Call extends object>(
  scope: WorkerScope,
  handle: (call: Call, onProgress: (progress: number) => void) => unknown,
): void {
  const post = (reply: WorkerReply, transfer: Transferable[] = []) =>
    scope.postMessage(reply, transfer);
  let queue: Promise<void> = Promise.resolve();
  scope.onmessage = (event: MessageEvent<WorkerRequest<Call>>) => {
    const { id, ...call } = event.data;
    queue = queue.then(async () => {
      try {
        const value = await handle(call as unknown as Call, (progress) => post({ id, progress }));
        post({ id, ok: true, value }, value instanceof Uint8Array ? [value.buffer] : []);
      } catch (error) {
        post({ id, ok: false, error: errorText(error) });
      }
    });
  };
}
