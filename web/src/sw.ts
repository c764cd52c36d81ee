/// <reference lib="webworker" />
// The offline service worker, served as "/sw.js": it only wires the worker's events to the rules.
import { activate, answer, install, type WorkerScope } from './frame/online/worker';

declare const self: ServiceWorkerGlobalScope;
const scope: WorkerScope = {
  location: self.location,
  caches: self.caches,
  fetch: (...args) => self.fetch(...args),
  skipWaiting: () => self.skipWaiting(),
  clients: self.clients,
};

self.addEventListener('install', (event) => event.waitUntil(install(scope)));
self.addEventListener('activate', (event) => event.waitUntil(activate(scope)));
self.addEventListener('fetch', (event) => {
  const response = answer(scope, event.request);
  if (response) event.respondWith(response);
});
