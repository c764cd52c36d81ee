import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { indexedJournal } from './journal';

/** Every change is queued on the database: a read waits behind the writes before it. */
describe('the journal', () => {
  it('keeps the newest record of a script, whichever order the saves arrive in', async () => {
    const journal = indexedJournal(new IDBFactory())!;
    journal.keep({ id: 'a', at: '2026-12-16T10:00:02.000Z', record: 'typed up to the flush' });
    // A record a worker built before the flush, answered after it.
    journal.keep({ id: 'a', at: '2026-12-16T10:00:01.000Z', record: 'built in the background' });
    journal.keep({ id: 'b', at: '2026-12-16T10:00:01.000Z', record: 'another script' });
    expect(await journal.record('a')).toBe('typed up to the flush');
    expect(await journal.times()).toEqual(
      new Map([
        ['a', '2026-12-16T10:00:02.000Z'],
        ['b', '2026-12-16T10:00:01.000Z'],
      ]),
    );
    journal.keep({ id: 'a', at: '2026-12-16T10:00:03.000Z', record: 'a later save' });
    expect(await journal.record('a')).toBe('a later save');
    journal.forget('a');
    expect(await journal.record('a')).toBeNull();
  });
});
