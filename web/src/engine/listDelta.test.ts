import { describe, expect, it } from 'vitest';
import { kStaleDelta, listReceiver, listSender, sendList, type ListDelta } from './listDelta';

const items = (...names: string[]) => names.map((name) => ({ name }));

describe('a list sent as its changes', () => {
  const [a, b, c, d, e] = items('a', 'b', 'c', 'd', 'e');
  const start = [a, b, c, d];
  it.each([
    ['a letter typed in the middle', [a, { name: 'b!' }, c, d], 1, 1],
    ['an element split in two', [a, b, { name: 'c1' }, { name: 'c2' }, d], 2, 1],
    ['two joined', [a, { name: 'bc' }, d], 1, 2],
    ['an element added at the end', [a, b, c, d, e], 4, 0],
    ['one put first', [e, a, b, c, d], 0, 0],
    ['the first and last removed: one run from the first to the last', [b, c], 0, 4],
    ['everything replaced', items('x', 'y'), 0, 4],
    ['nothing changed', start, 4, 0],
    ['an item repeated', [a, b, c, c, d], 3, 0],
  ])('%s: only the changed run is sent', (_, next, at, removed) => {
    const sender = listSender<{ name: string }>();
    const receiver = listReceiver<{ name: string }>();
    receiver.apply(sender.encode(start));
    const delta = sender.encode(next);
    expect(delta).toMatchObject({ start: at, removed });
    if ('inserted' in delta)
      expect(delta.inserted.length).toBe(next.length - (start.length - removed));
    expect(receiver.apply(delta)).toEqual(next);
  });

  it('keeps step with a run of edits, and never changes a list it answered', () => {
    const sender = listSender<{ name: string }>();
    const receiver = listReceiver<{ name: string }>();
    let list = start;
    const answered = receiver.apply(sender.encode(list));
    for (let i = 0; i < 20; i++) {
      list = list.slice();
      list.splice(i % list.length, i % 3, ...items(`n${i}`, `m${i}`).slice(0, (i % 2) + 1));
      expect(receiver.apply(sender.encode(list))).toEqual(list);
    }
    expect(answered).toEqual(start);
  });

  it('is refused by a receiver holding another list, and sent whole again', async () => {
    const sender = listSender<{ name: string }>();
    let receiver = listReceiver<{ name: string }>();
    receiver.apply(sender.encode(start));
    // A worker started afresh holds nothing.
    receiver = listReceiver();
    expect(() => receiver.apply(sender.encode([a, b]))).toThrow(kStaleDelta);
    const sent: ListDelta<{ name: string }>[] = [];
    const answer = await sendList(sender, [a, b, c], async (delta) => {
      sent.push(delta);
      return receiver.apply(delta);
    });
    expect(answer).toEqual([a, b, c]);
    expect(sent.map((delta) => 'whole' in delta)).toEqual([false, true]);
  });
});
