/**
 * The offline service worker's rules: the shell is answered from the network first and kept as
 * the last one that worked; hashed assets and icons are answered from their cache first; the
 * service's API never touches a cache. Written against a small slice of the worker scope so the
 * rules run in tests with stand-in caches.
 */

export const kShellCache = 'fennel-shell-v1';
export const kAssetCache = 'fennel-assets-v1';
export const kShellPath = '/';
export const kMaxAssets = 12;

/** What the rules need of the service worker's global scope. */
export interface WorkerScope {
  location: { origin: string };
  caches: CacheStorage;
  fetch: typeof fetch;
  skipWaiting(): Promise<void>;
  clients: { claim(): Promise<void> };
}

export async function install(scope: WorkerScope): Promise<void> {
  const cache = await scope.caches.open(kShellCache);
  // A fresh shell, not one from the browser's own HTTP cache.
  const shell = new URL(kShellPath, scope.location.origin);
  const response = await scope.fetch(new Request(shell, { cache: 'reload' }));
  if (response.ok) await cache.put(kShellPath, response);
  await scope.skipWaiting();
}

export async function activate(scope: WorkerScope): Promise<void> {
  const keep = new Set([kShellCache, kAssetCache]);
  const names = await scope.caches.keys();
  await Promise.all(
    names.filter((name) => !keep.has(name)).map((name) => scope.caches.delete(name)),
  );
  await scope.clients.claim();
}

async function navigate(scope: WorkerScope, request: Request): Promise<Response> {
  try {
    const response = await scope.fetch(request);
    if (response.ok) {
      const cache = await scope.caches.open(kShellCache);
      await cache.put(kShellPath, response.clone());
    }
    return response;
  } catch {
    const cached = await (await scope.caches.open(kShellCache)).match(kShellPath);
    if (cached) return cached;
    throw new Error('offline and no cached shell');
  }
}

async function asset(scope: WorkerScope, request: Request): Promise<Response> {
  const cache = await scope.caches.open(kAssetCache);
  const cached = await cache.match(request);
  if (cached) return cached;
  const response = await scope.fetch(request);
  if (response.ok) {
    await cache.put(request, response.clone());
    // Cache keys come back in insertion order, so the oldest entries are the first ones.
    const keys = await cache.keys();
    await Promise.all(keys.slice(0, -kMaxAssets).map((key) => cache.delete(key)));
  }
  return response;
}

/**
 * Whether a navigation is to one of the application's own addresses, whose answer is the shell.
 * Files opened directly (the owner's "/pulse.html", "/version.json") are not: kept under "/",
 * they would replace the offline shell with a page that is not the application.
 */
function isAppRoute(path: string): boolean {
  return !path.slice(path.lastIndexOf('/') + 1).includes('.');
}

/** The answer for a request, or null when the request goes to the network untouched. */
export function answer(scope: WorkerScope, request: Request): Promise<Response> | null {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== scope.location.origin) return null;
  if (url.pathname.startsWith('/api/')) return null;
  if (request.mode === 'navigate')
    return isAppRoute(url.pathname) ? navigate(scope, request) : null;
  if (url.pathname.startsWith('/assets/') || url.pathname.startsWith('/icons/')) {
    return asset(scope, request);
  }
  return null;
}
