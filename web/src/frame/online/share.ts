/**
 * Share links: "/s/<id>" opens the shared script as a new script. The address is cleaned at
 * once, so a reload never imports it twice.
 */
import { readFountainBody, type Sidecar } from '../../engine';

export interface Share {
  title: string;
  fountain: string;
  sidecar: Sidecar | null;
}

export type ShareFailure = 'off' | 'expired' | 'missing' | 'error';
export type ShareResult = { ok: true; share: Share } | { ok: false; reason: ShareFailure };

const kShareRoute = /^\/s\/([A-Za-z0-9_-]+)$/;

/** The share id in a page path, or null when the path is not a share link. */
export function shareIdOf(path: string): string | null {
  return kShareRoute.exec(path)?.[1] ?? null;
}

async function json(response: Response): Promise<unknown> {
  try {
    return (await response.json()) as unknown;
  } catch {
    return undefined;
  }
}

function asShare(body: unknown): Share | null {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return null;
  const { title, fountain, sidecar } = body as Record<string, unknown>;
  if (typeof fountain !== 'string') return null;
  return {
    title: typeof title === 'string' ? title : '',
    fountain,
    sidecar: typeof sidecar === 'object' && sidecar !== null ? (sidecar as Sidecar) : null,
  };
}

export async function fetchShare(
  id: string,
  base: string,
  fetchFn: typeof fetch = fetch,
): Promise<ShareResult> {
  let response: Response;
  try {
    response = await fetchFn(`${base}/api/share/${id}`);
  } catch {
    return { ok: false, reason: 'error' };
  }
  if (response.ok) {
    const share = asShare(await json(response));
    return share ? { ok: true, share } : { ok: false, reason: 'error' };
  }
  if (response.status === 410) {
    // A link past its lifetime says so; every other gone link was turned off.
    const body = await json(response);
    const expired = (body as { reason?: unknown } | undefined)?.reason === 'expired';
    return { ok: false, reason: expired ? 'expired' : 'off' };
  }
  return { ok: false, reason: response.status === 404 ? 'missing' : 'error' };
}

export const kShareOff =
  'Share links are turned off. Ask whoever sent this to export the script and send you the file instead.';
export const kShareExpired = 'This share link has expired — links live for 7 days.';
export const kShareFailed = 'Could not open the shared script.';

export function shareMessage(reason: ShareFailure): string {
  if (reason === 'off') return kShareOff;
  if (reason === 'expired') return kShareExpired;
  return kShareFailed;
}

export interface ShareCheck {
  win: Window;
  base: string;
  fetchFn?: typeof fetch;
  open: (document: {
    title: string;
    elements: ReturnType<typeof readFountainBody>;
    extra?: Record<string, unknown>;
  }) => void;
  tell: (message: string) => void;
}

/** Runs once at start; does nothing unless the page was opened on a share link. */
export async function checkShareLink(check: ShareCheck): Promise<void> {
  const { win } = check;
  const id = shareIdOf(win.location.pathname);
  if (id === null) return;
  win.history.replaceState(win.history.state, '', '/');
  const result = await fetchShare(id, check.base, check.fetchFn);
  if (!result.ok) return check.tell(shareMessage(result.reason));
  const { title, fountain, sidecar } = result.share;
  const words = sidecar?.words;
  check.open({
    title,
    elements: readFountainBody(fountain, sidecar),
    ...(Array.isArray(words) && words.length > 0 ? { extra: { words } } : {}),
  });
}
