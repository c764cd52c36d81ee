// What every browser test needs: the built page served on loopback, and a fresh headless
// Chromium pointed at it.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const repo = resolve(import.meta.dirname, '../..');
// FENNEL_WEB_ROOT lets one engineer test a build of their own while others rebuild build/web.
export const webRoot = process.env.FENNEL_WEB_ROOT ?? join(repo, 'build/web');
// FENNEL_BIN points the tests at another build of the command.
const fennel = process.env.FENNEL_BIN ?? join(repo, 'build/bin/fennel');

export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function freePort() {
  return new Promise((done, fail) => {
    const probe = createNetServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

async function waitForServer(url, child) {
  for (let attempt = 0; attempt < 100; attempt++) {
    if (child.exitCode !== null) throw new Error(`fennel serve exited with ${child.exitCode}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((wake) => setTimeout(wake, 100));
  }
  throw new Error('fennel serve did not start');
}

/** The help text of `fennel serve`, or null when the command is not there. */
function serveHelp() {
  if (!existsSync(fennel)) return null;
  return new Promise((done) => {
    const probe = spawn(fennel, ['serve', '--help'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    probe.stdout.on('data', (chunk) => (text += chunk));
    probe.on('exit', (code) => done(code === 0 ? text : null));
    probe.on('error', () => done(null));
  });
}

const hasServeCommand = async () => (await serveHelp()) !== null;

/** Whether `fennel serve` answers the online service's endpoints (shares, pulses, updates). */
export async function hasOnlineService() {
  return ((await serveHelp()) ?? '').includes('--version-manifest');
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

/** The same policy the real server sends, so a page that breaks it fails here too. */
function contentSecurityPolicy(html) {
  const digests = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map(
    ([, body]) => `'sha256-${createHash('sha256').update(body).digest('base64')}'`,
  );
  return [
    "default-src 'self'",
    `script-src 'self' 'wasm-unsafe-eval' ${digests.join(' ')}`,
    "style-src 'self' 'unsafe-inline'",
    "connect-src 'self'",
    "img-src 'self' data:",
  ].join('; ');
}

/** Stand-in for `fennel serve` on a build that does not have the command yet. */
function staticServer(port) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let file = join(webRoot, path);
    if (!file.startsWith(webRoot) || !existsSync(file) || statSync(file).isDirectory()) {
      file = join(webRoot, 'index.html');
    }
    const body = readFileSync(file);
    const headers = { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' };
    if (file.endsWith('.html'))
      headers['Content-Security-Policy'] = contentSecurityPolicy(String(body));
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((done) =>
    server.listen(port, '127.0.0.1', () =>
      done({ stop: () => new Promise((r) => server.close(r)) }),
    ),
  );
}

/** A fresh headless Chromium on the profile folder `profile`. */
export function launchBrowser(profile, { extraArgs = [], serviceWorkers = 'block' } = {}) {
  return chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    // The offline worker answers assets from its cache, out of reach of page.route; only the
    // tests of the worker itself let it register.
    serviceWorkers,
    args: [...chromiumArgs, ...extraArgs],
    viewport: { width: 1280, height: 860 },
  });
}

/**
 * Starts the server and a browser; `stop()` ends both, `server.stop()` the server alone.
 * `extraArgs` go to Chromium after the usual ones (the benchmarks use them); `serveArgs` and
 * `serveEnv` to `fennel serve`; `serviceWorkers: 'allow'` lets the page's worker register.
 * `profile` is a browser profile folder the caller keeps (and removes), for a test that starts
 * the browser again on it.
 */
export async function startApp({
  extraArgs = [],
  serveArgs = [],
  serveEnv = {},
  serviceWorkers = 'block',
  profile,
} = {}) {
  if (!existsSync(join(webRoot, 'index.html'))) {
    throw new Error('build/web/index.html is missing: run `make build` (npm run build) first');
  }
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  let server;
  if (await hasServeCommand()) {
    const child = spawn(
      fennel,
      ['serve', '--port', String(port), '--root', webRoot, ...serveArgs],
      {
        stdio: 'ignore',
        env: { ...process.env, ...serveEnv },
      },
    );
    await waitForServer(base + '/', child);
    server = {
      stop: () =>
        new Promise((done) => {
          if (child.exitCode !== null || child.signalCode !== null) return done();
          child.once('exit', done);
          child.kill('SIGTERM');
        }),
    };
  } else {
    server = await staticServer(port);
  }
  const ownProfile = profile === undefined;
  profile ??= mkdtempSync(join(tmpdir(), 'fennel-e2e-'));
  const browser = await launchBrowser(profile, { extraArgs, serviceWorkers });
  return {
    base,
    browser,
    server,
    async stop() {
      // The browser a test started again in place of the first, if it did.
      await this.browser.close();
      await server.stop();
      if (ownProfile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A new page with its own origin storage cleared, failing the test on any page error or any
 * request that leaves loopback.
 */
export async function openPage(app, { path = '/', storage = {}, viewport } = {}) {
  const page = await app.browser.newPage();
  if (viewport) await page.setViewportSize(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (!['127.0.0.1', 'localhost'].includes(url.hostname) && url.protocol.startsWith('http')) {
      problems.push(`request off loopback: ${request.url()}`);
    }
  });
  await page.goto(app.base + '/404-seed', { waitUntil: 'domcontentloaded' });
  await forgetStorage(page);
  await page.evaluate((items) => {
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, storage);
  const console = [];
  page.on('console', (message) => console.push(`${message.type()}: ${message.text()}`));
  page.on('requestfailed', (request) => console.push(`failed: ${request.url()}`));
  await page.goto(app.base + path);
  try {
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor({ timeout: 30000 });
  } catch (error) {
    throw new Error(`the home screen did not show: ${[...problems, ...console].join('; ')}`, {
      cause: error,
    });
  }
  return { page, problems };
}

/** Empties the origin's storage of `page`, as a browser does when it loses the site's data. */
export async function forgetStorage(page) {
  await page.evaluate(async () => {
    // The journal first: a page starting meanwhile would put its scripts back into the library.
    await new Promise((done) => {
      const request = indexedDB.deleteDatabase('fennel-journal');
      request.onsuccess = request.onerror = request.onblocked = done;
    });
    localStorage.clear();
  });
}

/**
 * Chromium flags that draw each frame as soon as one is due, so a latency sample is the page's
 * own work rather than a wait for the display's next refresh (the benchmarks use them).
 */
export const kUnpacedFrames = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

/** Opens Fountain text as a new script through the shell's command channel. */
export async function openFountain(page, name, text) {
  await page.evaluate(
    ({ name, text }) =>
      window.dispatchEvent(
        new CustomEvent('fennel:shell', {
          detail: { type: 'open-fountain', payload: { name, text } },
        }),
      ),
    { name, text },
  );
  await page.locator('.screen.editor .ProseMirror').waitFor();
}

/** Pages opened after this have no save picker, so saving takes the download path. */
export async function withoutSavePicker(app) {
  await app.browser.addInitScript(() => {
    delete Window.prototype.showSaveFilePicker;
    delete window.showSaveFilePicker;
  });
}

/**
 * The library record of script `id` once it holds what the editor shows. A write begun just
 * before the last keys may already carry them, so the record is compared with the page
 * rather than timed against the keys.
 */
export async function savedRecord(page, id) {
  await page.waitForFunction(
    (key) => {
      const record = localStorage.getItem(key);
      if (record === null) return false;
      const texts = JSON.parse(record).script.map((e) => e.text);
      const shown = [...document.querySelectorAll('.ProseMirror > .el')].map((block) => {
        const copy = block.cloneNode(true);
        for (const widget of copy.querySelectorAll('[contenteditable="false"]')) widget.remove();
        return copy.textContent;
      });
      return texts.length === shown.length && texts.every((text, i) => text === shown[i]);
    },
    `fennel.docs.${id}`,
    { timeout: 10_000, polling: 100 },
  );
  return JSON.parse(await stored(page, `fennel.docs.${id}`));
}

export async function stored(page, key) {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

export async function library(page) {
  return JSON.parse((await stored(page, 'fennel.library.v1')) ?? '[]');
}

/**
 * For `addInitScript`: the desktop host's bridge object, so the page runs as it does inside the
 * host. Every shell call succeeds; its type is kept in `window.__calls`, the whole message in
 * `window.__messages`.
 */
export function fakeDesktopBridge() {
  window.__calls = [];
  window.__messages = [];
  window.__FENNEL_SHELL__ = {
    platform: 'linux',
    shell: 'test',
    version: '0.1.21',
    apiBase: '',
    linkBase: '',
    capabilities: {},
    call: (message) => {
      window.__calls.push(message.type);
      window.__messages.push(message);
      return Promise.resolve({ ok: true });
    },
  };
}

/** Starts a new script from the home screen, its editor focused; answers its library id. */
export async function newScript(page) {
  const before = new Set((await library(page)).map((entry) => entry.id));
  await page.getByRole('button', { name: 'New script', exact: true }).first().click();
  await page.locator('.screen.editor .editor-host .ProseMirror').waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('.editor-host'));
  return (await library(page)).find((entry) => !before.has(entry.id)).id;
}

/**
 * Polls `check` until it answers something truthy, and returns that. The screen redraws its
 * views of the whole script a frame after a change, so what the writer typed is read this way.
 */
export async function until(check, what, timeout = 10_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((wake) => setTimeout(wake, 50));
  }
}
