/**
 * The import handshake: a page of the service, in the window that opened this one, hands a
 * script over with a "fennel:import" message once this page has said "fennel:ready". Only the
 * service's two web origins are heard; everything else is ignored without a word.
 */

declare const __FENNEL_IMPORT_ORIGINS__: readonly string[] | undefined;

/** The service's main web origin and its former web-build origin, set by the build. */
export const kImportOrigins: readonly string[] =
  typeof __FENNEL_IMPORT_ORIGINS__ !== 'undefined' ? __FENNEL_IMPORT_ORIGINS__ : [];

export const kImportFragment = '#import';
const kMaxName = 300;
const kMaxText = 5_000_000;

export interface ImportedScript {
  name: string;
  text: string;
}

/** The script a message carries, or null when it fails any test. */
export function acceptImport(
  origin: string,
  data: unknown,
  origins: readonly string[] = kImportOrigins,
): ImportedScript | null {
  if (!origins.includes(origin)) return null;
  if (typeof data !== 'object' || data === null) return null;
  const { type, name, text } = data as Record<string, unknown>;
  if (type !== 'fennel:import') return null;
  if (typeof name !== 'string' || name.length > kMaxName) return null;
  if (typeof text !== 'string' || text.length > kMaxText || text.trim() === '') return null;
  return { name, text };
}

/** The page address without the import fragment; path and query stay. */
export function withoutImportFragment(href: string): string | null {
  const url = new URL(href);
  if (url.hash !== kImportFragment) return null;
  url.hash = '';
  return url.href.replace(/#$/, '');
}

/**
 * Listens for imports and, when this page was opened for one, tells the opener it is ready.
 * Returns the function that stops listening.
 */
export function installImportHandshake(
  win: Window,
  open: (name: string, text: string) => void,
  origins: readonly string[] = kImportOrigins,
): () => void {
  const onMessage = (event: MessageEvent) => {
    const script = acceptImport(event.origin, event.data, origins);
    if (!script) return;
    const clean = withoutImportFragment(win.location.href);
    if (clean !== null) win.history.replaceState(win.history.state, '', clean);
    open(script.name, script.text);
  };
  win.addEventListener('message', onMessage);
  if (win.location.hash === kImportFragment && win.opener) {
    for (const origin of origins) {
      try {
        (win.opener as Window).postMessage({ type: 'fennel:ready' }, origin);
      } catch {
        // An opener that has gone, or an origin the platform refuses: nothing to tell.
      }
    }
  }
  return () => win.removeEventListener('message', onMessage);
}
