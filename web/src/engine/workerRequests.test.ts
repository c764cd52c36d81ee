// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { answerRequests, workerRequests, type WorkerScope } from './workerRequests';

type Call = { op: 'echo'; text: string } | { op: 'fail' } | { op: 'pages'; count: number };

/** A worker and its scope joined in this thread: messages are copied as across a real one. */
function joined(handle: Parameters<typeof answerRequests<Call>>[1]) {
  const scope: WorkerScope = {
    onmessage: null,
    postMessage: (message) =>
      queueMicrotask(() => worker.onmessage?.({ data: structuredClone(message) } as MessageEvent)),
  };
  const worker = {
    onmessage: null as ((event: MessageEvent) => void) | null,
    onerror: null as unknown,
    postMessage(message: unknown) {
      const data = structuredClone(message);
      queueMicrotask(() => scope.onmessage?.({ data } as MessageEvent));
    },
    terminate() {},
  };
  answerRequests<Call>(scope, handle);
  return workerRequests<Call>(worker as unknown as Worker, { failed: 'failed', closed: 'closed' });
}

describe('the worker envelope', () => {
  it('answers each request by its id, in order, with progress first and failures in words', async () => {
    const requests = joined(async (call, onProgress) => {
      if (call.op === 'fail') throw new Error('the module did not load');
      if (call.op === 'echo') return call.text;
      for (let page = 1; page <= call.count; page++) onProgress(page);
      return new Uint8Array([1, 2, 3]);
    });
    const pages: number[] = [];
    const answers = await Promise.allSettled([
      requests.send({ op: 'echo', text: 'one' }),
      requests.send({ op: 'fail' }),
      requests.send({ op: 'pages', count: 3 }, [], (page) => pages.push(page)),
      requests.send({ op: 'echo', text: 'two' }),
    ]);
    expect(answers).toEqual([
      { status: 'fulfilled', value: 'one' },
      { status: 'rejected', reason: new Error('the module did not load') },
      { status: 'fulfilled', value: new Uint8Array([1, 2, 3]) },
      { status: 'fulfilled', value: 'two' },
    ]);
    expect(pages).toEqual([1, 2, 3]);
  });

  it('fails a call that cannot be copied to the worker, and goes on with the next', async () => {
    const requests = joined((call) => (call.op === 'echo' ? call.text : null));
    const uncopyable = { op: 'echo', text: 'x', run: () => undefined } as unknown as Call;
    await expect(requests.send(uncopyable)).rejects.toThrow();
    expect(await requests.send({ op: 'echo', text: 'after' })).toBe('after');
  });
});
