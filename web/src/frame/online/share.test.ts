// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { writeFountainBody } from '../../engine';
import { startEngine } from '../../editor/testing';
import {
  checkShareLink,
  fetchShare,
  kShareExpired,
  kShareFailed,
  kShareOff,
  shareIdOf,
  type ShareCheck,
} from './share';

const reply = (status: number, body: string) => async () => new Response(body, { status });

describe('share link route', () => {
  it.each([
    ['/s/AbC_9-x', 'AbC_9-x'],
    ['/s/', null],
    ['/s/a/b', null],
    ['/s/a.b', null],
    ['/x/s/abc', null],
    ['/s/abc/', null],
  ])('%s gives %j', (path, id) => {
    expect(shareIdOf(path)).toBe(id);
  });
});

describe('fetch share', () => {
  it('asks the service under the base', async () => {
    const fetchFn = vi.fn(reply(404, ''));
    await fetchShare('abc', 'https://svc.example', fetchFn as typeof fetch);
    expect(fetchFn).toHaveBeenCalledWith('https://svc.example/api/share/abc');
  });

  it.each([
    ['410 with reason expired', reply(410, '{"reason":"expired"}'), 'expired'],
    ['410 with reason off', reply(410, '{"reason":"off"}'), 'off'],
    ['410 with another reason', reply(410, '{"reason":"later"}'), 'off'],
    ['410 without a body', reply(410, ''), 'off'],
    ['404', reply(404, '{"reason":"expired"}'), 'missing'],
    ['500', reply(500, '{}'), 'error'],
    ['a success that is not JSON', reply(200, '<html>'), 'error'],
    ['a success that is not a share', reply(200, '[1]'), 'error'],
    ['a network failure', () => Promise.reject(new TypeError('offline')), 'error'],
  ])('%s fails with %s', async (_name, fetchFn, reason) => {
    expect(await fetchShare('x', '', fetchFn as typeof fetch)).toEqual({ ok: false, reason });
  });

  it('gives the share object on success', async () => {
    const body = { title: 'Night Bus', fountain: 'INT. BUS - NIGHT', sidecar: { version: 1 } };
    const result = await fetchShare('x', '', reply(200, JSON.stringify(body)) as typeof fetch);
    expect(result).toEqual({ ok: true, share: { ...body } });
  });
});

describe('share link check', () => {
  beforeAll(startEngine);
  afterEach(() => window.history.replaceState(null, '', '/'));

  function check(fetchFn: () => Promise<Response>) {
    const open = vi.fn();
    const tell = vi.fn();
    const args: ShareCheck = {
      win: window,
      base: '',
      fetchFn: fetchFn as typeof fetch,
      open,
      tell,
    };
    return { open, tell, done: checkShareLink(args) };
  }

  it('cleans the address before the share arrives, then opens it as a new script', async () => {
    window.history.pushState(null, '', '/s/AbC_9-x');
    let arrive: (response: Response) => void = () => undefined;
    const { open, tell, done } = check(() => new Promise((resolve) => (arrive = resolve)));
    expect(window.location.pathname).toBe('/');
    const elements = [
      { type: 'scene_heading' as const, text: 'INT. KITCHEN - DAY', lang: null },
      { type: 'character' as const, text: 'அம்மா', lang: 'ta' },
      { type: 'dialogue' as const, text: 'சாப்பிட்டியா?', lang: 'ta' },
    ];
    arrive(Response.json({ title: 'Two Tongues', ...writeFountainBody(elements) }));
    await done;
    expect(tell).not.toHaveBeenCalled();
    expect(open).toHaveBeenCalledTimes(1);
    const opened = open.mock.calls[0]![0];
    expect(opened.title).toBe('Two Tongues');
    expect(opened.elements.map(({ id: _id, ...rest }: { id: string }) => rest)).toEqual(elements);
    expect(opened.extra).toBeUndefined();
  });

  it("keeps the script's own spelling words that came in the sidecar", async () => {
    window.history.pushState(null, '', '/s/words');
    const { fountain, sidecar } = writeFountainBody([
      { type: 'action' as const, text: 'Zorblax waits.', lang: null },
    ]);
    const { open, done } = check(() =>
      Promise.resolve(
        Response.json({ title: 'Words', fountain, sidecar: { ...sidecar, words: ['Zorblax'] } }),
      ),
    );
    await done;
    expect(open.mock.calls[0]![0].extra).toEqual({ words: ['Zorblax'] });
  });

  it.each([
    [410, '{"reason":"off"}', kShareOff],
    [410, '{"reason":"expired"}', kShareExpired],
    [404, '', kShareFailed],
    [503, '', kShareFailed],
  ])('a %i answer tells its message and opens nothing', async (status, body, message) => {
    window.history.pushState(null, '', '/s/gone');
    const { open, tell, done } = check(reply(status, body));
    await done;
    expect(tell).toHaveBeenCalledWith(message);
    expect(open).not.toHaveBeenCalled();
  });

  it('leaves other paths alone and fetches nothing', async () => {
    window.history.pushState(null, '', '/s/a/b');
    const fetchFn = vi.fn(reply(200, '{}'));
    await check(fetchFn).done;
    expect(fetchFn).not.toHaveBeenCalled();
    expect(window.location.pathname).toBe('/s/a/b');
  });
});
