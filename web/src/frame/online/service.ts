/**
 * Where the online features send their requests. In the desktop host that is the service origin
 * the bridge names; in a browser the requests stay relative to the page, so they reach the
 * origin the application was loaded from.
 */
import { shellBridge } from '../../host/shell';

/** The prefix of every service request: the service origin, or "" for the page's own. */
export function serviceBase(win: Window): string {
  return shellBridge(win)?.apiBase ?? '';
}

/** The origin the service's own pages (the download page) live on. */
export function serviceWebOrigin(win: Window): string {
  return shellBridge(win)?.apiBase ?? win.location.origin;
}

/** The platform word a pulse reports. */
export function pulsePlatform(win: Window): string {
  return shellBridge(win)?.platform ?? 'web';
}
