// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { activate, answer, install, kAssetCache, kShellCache, type WorkerScope } from './worker';

const origin = 'https://fennel.example';

/** An in-memory stand-in for the worker's caches, keyed by address in insertion order. */
class MemoryCache {
  readonly entries = new Map<string, Response>();
  private key(request: RequestInfo | URL): string {
    if (typeof request === 'string') return new URL(request, origin).href;
    return request instanceof URL ? request.href : request.url;
  }
  async match(request: RequestInfo | URL) {
    return this.entries.get(this.key(request))?.clone();
  }
  async put(request: RequestInfo | URL, response: Response) {
    this.entries.delete(this.key(request));
    this.entries.set(this.key(request), response);
  }
  async keys() {
    return [...this.entries.keys()].map((url) => new Request(url));
  }
  async delete(request: RequestInfo | URL) {
    return this.entries.delete(this.key(request));
  }
}

function scopeWith(network: (request: Request) => Promise<Response>) {
  const caches = new Map<string, MemoryCache>();
  const storage = {
    open: async (name: string) => {
      if (!caches.has(name)) caches.set(name, new MemoryCache());
      return caches.get(name)!;
    },
    keys: async () => [...caches.keys()],
    delete: async (name: string) => caches.delete(name),
  };
  const fetchFn = vi.fn((request: RequestInfo | URL) =>
    network(
      typeof request === 'string' ? new Request(new URL(request, origin)) : (request as Request),
    ),
  );
  const scope: WorkerScope = {
    location: { origin },
    caches: storage as unknown as CacheStorage,
    fetch: fetchFn as unknown as typeof fetch,
    skipWaiting: vi.fn(async () => undefined),
    clients: { claim: vi.fn(async () => undefined) },
  };
  return { scope, caches, fetchFn };
}

/** Navigation requests cannot be built in Node; the rules read only these fields. */
const navigation = (path: string) =>
  ({ method: 'GET', url: `${origin}${path}`, mode: 'navigate' }) as Request;
const get = (url: string) => new Request(url.startsWith('http') ? url : `${origin}${url}`);

describe('offline service worker', () => {
  it('installs a fresh shell and takes over at once', async () => {
    const { scope, caches, fetchFn } = scopeWith(async () => new Response('shell v1'));
    await install(scope);
    expect((fetchFn.mock.calls[0]![0] as Request).cache).toBe('reload');
    expect(await (await caches.get(kShellCache)!.match('/'))!.text()).toBe('shell v1');
    expect(scope.skipWaiting).toHaveBeenCalled();
  });

  it('keeps only its own two caches on activation', async () => {
    const { scope, caches } = scopeWith(async () => new Response(''));
    for (const name of [kShellCache, kAssetCache, 'fennel-shell-v0', 'other']) {
      await scope.caches.open(name);
    }
    await activate(scope);
    expect([...caches.keys()]).toEqual([kShellCache, kAssetCache]);
    expect(scope.clients.claim).toHaveBeenCalled();
  });

  it('answers navigations from the network, keeping the last good shell for offline', async () => {
    let online = true;
    const { scope } = scopeWith(async () => {
      if (!online) throw new TypeError('Failed to fetch');
      return new Response('shell v2');
    });
    expect(await (await answer(scope, navigation('/s/abc'))!).text()).toBe('shell v2');
    online = false;
    expect(await (await answer(scope, navigation('/anything'))!).text()).toBe('shell v2');
  });

  it('fails an offline navigation when no shell was ever kept', async () => {
    const { scope } = scopeWith(async () => Promise.reject(new TypeError('Failed to fetch')));
    await expect(answer(scope, navigation('/'))!).rejects.toThrow('offline and no cached shell');
  });

  it.each([
    ['the service API', get('/api/share/abc')],
    ['another origin', get('https://elsewhere.example/assets/a.js')],
    ['a POST', new Request(`${origin}/api/pulse`, { method: 'POST', body: '{}' })],
    ['the version manifest', get('/version.json')],
    ['a POST to an asset', new Request(`${origin}/assets/a.js`, { method: 'POST', body: '' })],
  ])('leaves %s to the network untouched', (_name, request) => {
    const { scope } = scopeWith(async () => new Response(''));
    expect(answer(scope, request)).toBeNull();
  });

  it.each(['/api/pulse?days=7', '/pulse.html', '/version.json'])(
    'leaves a navigation to %s alone, so it never becomes the offline shell',
    (path) => {
      const { scope } = scopeWith(async () => new Response(''));
      expect(answer(scope, navigation(path))).toBeNull();
    },
  );

  it('answers assets and icons from the cache first and keeps the 12 newest', async () => {
    const { scope, caches, fetchFn } = scopeWith(async (request) => new Response(request.url));
    for (let i = 1; i <= 13; i++) await answer(scope, get(`/assets/a${i}.js`));
    await answer(scope, get('/icons/icon.svg'));
    expect(fetchFn).toHaveBeenCalledTimes(14);
    const kept = [...caches.get(kAssetCache)!.entries.keys()].map((url) => new URL(url).pathname);
    expect(kept).toEqual([
      ...Array.from({ length: 11 }, (_, i) => `/assets/a${i + 3}.js`),
      '/icons/icon.svg',
    ]);
    const again = await answer(scope, get('/assets/a13.js'))!;
    expect(await again.text()).toBe(`${origin}/assets/a13.js`);
    expect(fetchFn).toHaveBeenCalledTimes(14);
  });

  it('passes a failed asset answer through without keeping it', async () => {
    const { scope, caches } = scopeWith(async () => new Response('gone', { status: 404 }));
    expect((await answer(scope, get('/assets/missing.js'))!).status).toBe(404);
    expect(caches.get(kAssetCache)!.entries.size).toBe(0);
  });
});
