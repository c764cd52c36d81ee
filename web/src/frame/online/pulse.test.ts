// @vitest-environment jsdom
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { startEngine } from '../../editor/testing';
import { webStore } from '../../host/store';
import { QuotaStorage } from '../../host/testing';
import { kPulseKey, pulseIsOn, sendPulse, setPulse } from './pulse';

const look = { theme: 'night', mode: 'zen', layout: 'toolbar' };

function setUp(quota = Infinity) {
  const storage = new QuotaStorage(quota);
  const store = webStore(() => storage);
  const fetchFn = vi.fn(async () => new Response(null, { status: 204 }));
  const send = (now: Date) =>
    sendPulse(store, look, now, {
      base: 'https://svc.example',
      platform: 'web',
      fetchFn: fetchFn as unknown as typeof fetch,
    });
  return { storage, store, fetchFn, send };
}

describe('usage pulse', () => {
  beforeAll(startEngine);

  it('sends the look once per local day, marking the day first', () => {
    const { store, fetchFn, send } = setUp();
    expect(send(new Date(2026, 11, 15, 9, 0))).toBe(true);
    expect(send(new Date(2026, 11, 15, 23, 59))).toBe(false);
    expect(fetchFn).toHaveBeenCalledTimes(1);
    expect(fetchFn).toHaveBeenCalledWith('https://svc.example/api/pulse', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: '{"theme":"night","mode":"zen","layout":"toolbar","platform":"web","version":"0.1.21"}',
      credentials: 'omit',
      keepalive: true,
    });
    expect(store.read(kPulseKey)).toBe('{"day":"2026-12-15"}');
    expect(send(new Date(2026, 11, 16, 0, 1))).toBe(true);
    expect(fetchFn).toHaveBeenCalledTimes(2);
  });

  it('stays quiet while off, and sends again the same day once turned back on', () => {
    const { store, fetchFn, send } = setUp();
    send(new Date(2026, 11, 15, 9, 0));
    setPulse(store, false);
    expect(pulseIsOn(store)).toBe(false);
    expect(send(new Date(2026, 11, 16, 9, 0))).toBe(false);
    setPulse(store, true);
    expect(pulseIsOn(store)).toBe(true);
    expect(send(new Date(2026, 11, 16, 10, 0))).toBe(true);
    expect(fetchFn).toHaveBeenCalledTimes(2);
  });

  it('ignores a failed send and reads a corrupt record as on', async () => {
    const { storage, store, fetchFn, send } = setUp();
    storage.setItem(kPulseKey, '{not json');
    expect(pulseIsOn(store)).toBe(true);
    fetchFn.mockRejectedValueOnce(new TypeError('offline'));
    expect(send(new Date(2026, 11, 15))).toBe(true);
    await Promise.resolve();
    expect(send(new Date(2026, 11, 15))).toBe(false);
  });

  it('sends nothing when the day cannot be stored, so a full store never repeats pulses', () => {
    const { fetchFn, send } = setUp(0);
    expect(send(new Date(2026, 11, 15))).toBe(false);
    expect(fetchFn).not.toHaveBeenCalled();
  });
});
