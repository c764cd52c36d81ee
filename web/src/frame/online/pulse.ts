/**
 * The daily usage pulse, page side: when to send it and the switch that turns it off. What a
 * pulse says and the once-a-day rule are the engine's.
 */
import { planPulse, pulseOn, switchPulse, type PulseLook } from '../../engine';
import { STORAGE_KEYS } from '../../engine/types';
import type { Store } from '../../host/store';

export const kPulseKey = STORAGE_KEYS.pulse;
export const kPulseDelay = 2_000;

export function pulseIsOn(store: Store): boolean {
  return pulseOn(store.read(kPulseKey));
}

export function setPulse(store: Store, on: boolean): void {
  try {
    store.write(kPulseKey, switchPulse(store.read(kPulseKey), on));
  } catch {
    // The switch is a setting: a refused write leaves it as it was.
  }
}

/** Sends at most one pulse per local day; true when one went out. */
export function sendPulse(
  store: Store,
  look: PulseLook,
  now: Date,
  target: { base: string; platform: string; fetchFn: typeof fetch },
): boolean {
  const plan = planPulse(store.read(kPulseKey), now, look, target.platform);
  if (!plan.send) return false;
  try {
    store.write(kPulseKey, plan.record);
  } catch {
    // Without the day stored, every start would send again: skip it rather than repeat it.
    return false;
  }
  try {
    target
      .fetchFn(`${target.base}/api/pulse`, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: plan.payload,
        credentials: 'omit',
        keepalive: true,
      })
      .catch(() => undefined);
  } catch {
    // A platform without fetch simply sends nothing.
  }
  return true;
}
