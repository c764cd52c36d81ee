/**
 * The update check: one state for the whole page, filled in by fetching the service's version
 * manifest shortly after start and again when the writer comes back after a long while.
 */
import { STORAGE_KEYS } from '../../engine/types';
import { kAppVersion } from '../about';
import { callShell, shellBridge } from '../../host/shell';
import { writeSetting, type Store } from '../../host/store';
import { serviceBase, serviceWebOrigin } from './service';
import { compareVersions, readManifest } from './version';

export type UpdateState =
  | { kind: 'unknown' }
  | { kind: 'current' }
  | { kind: 'reload'; version: string }
  | { kind: 'download'; version: string; download: string };

export const kDismissedKey = STORAGE_KEYS.updateDismissed;
export const kFirstCheckDelay = 3_000;
export const kCheckInterval = 21_600_000;

export interface Updates {
  state(): UpdateState;
  /** Calls `listener` with the current state now and with every later change. */
  subscribe(listener: (state: UpdateState) => void): () => void;
  /** Schedules the first check and listens for the page coming back; returns the stop. */
  start(): () => void;
  check(): Promise<void>;
  shouldShowNotice(state: UpdateState): boolean;
  act(state: UpdateState): void;
  dismiss(state: UpdateState): void;
}

export function createUpdates(
  win: Window,
  store: Store,
  fetchFn: typeof fetch = (...args) => win.fetch(...args),
): Updates {
  let state: UpdateState = { kind: 'unknown' };
  let lastCheck = 0;
  const listeners = new Set<(state: UpdateState) => void>();
  // Each listener gets a fresh copy, so a dismissal (same state, new verdict) re-renders too.
  const tell = () => listeners.forEach((listener) => listener({ ...state }));

  const desktop = shellBridge(win) !== undefined;

  const check = async () => {
    lastCheck = Date.now();
    let manifest;
    try {
      const response = await fetchFn(`${serviceBase(win)}/version.json`, {
        cache: 'no-store',
        credentials: 'omit',
      });
      if (!response.ok) return;
      manifest = readManifest(await response.json(), serviceWebOrigin(win));
    } catch {
      return;
    }
    if (!manifest) return;
    if (desktop) {
      state =
        compareVersions(manifest.desktop, kAppVersion) > 0
          ? { kind: 'download', version: manifest.desktop, download: manifest.download }
          : { kind: 'current' };
    } else {
      state =
        compareVersions(manifest.version, kAppVersion) > 0
          ? { kind: 'reload', version: manifest.version }
          : { kind: 'current' };
    }
    tell();
  };

  return {
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      listener({ ...state });
      return () => listeners.delete(listener);
    },
    start() {
      const timer = win.setTimeout(() => void check(), kFirstCheckDelay);
      const onReturn = () => {
        if (win.document.visibilityState !== 'visible') return;
        if (Date.now() - lastCheck > kCheckInterval) void check();
      };
      win.document.addEventListener('visibilitychange', onReturn);
      win.addEventListener('focus', onReturn);
      return () => {
        win.clearTimeout(timer);
        win.document.removeEventListener('visibilitychange', onReturn);
        win.removeEventListener('focus', onReturn);
      };
    },
    check,
    shouldShowNotice(shown) {
      if (shown.kind !== 'reload' && shown.kind !== 'download') return false;
      return store.read(kDismissedKey) !== shown.version;
    },
    act(shown) {
      if (shown.kind === 'reload') return win.location.reload();
      if (shown.kind !== 'download') return;
      const bridge = shellBridge(win);
      if (bridge?.capabilities.openExternal) {
        void callShell(bridge, 'openExternal', { url: shown.download });
      } else {
        win.open(shown.download, '_blank', 'noopener,noreferrer');
      }
    },
    dismiss(shown) {
      if (shown.kind !== 'reload' && shown.kind !== 'download') return;
      writeSetting(store, kDismissedKey, shown.version);
      tell();
    },
  };
}
