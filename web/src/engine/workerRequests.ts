// The page's side of a module run in a dedicated worker: each request posted with an id, its
// reply (or the progress it reports first) matched back by that id. The layout and spelling
// workers speak this envelope.

/** What a worker sends back for a request. */
export type WorkerReply =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; error: string }
  /** Sent before the answer, as the request goes on (a PDF's pages). */
  | { id: number; progress: number };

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
    failAll(new Error(event.message || failures.failed));
  };
  return {
    send(call, transfer = [], onProgress) {
      const id = next++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject, onProgress });
        worker.postMessage({ ...call, id }, transfer);
      });
    },
    close() {
      worker.terminate();
      failAll(new Error(failures.closed));
    },
  };
}
