// The online features against the real service: share links, the update notice, the daily pulse
// with the owner's dashboard, and the offline shell. Screenshots of the notice and the dashboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  hasOnlineService,
  library,
  openFountain,
  openPage,
  repo,
  startApp,
  stored,
} from './harness.mjs';

const shots = join(repo, 'build/screens');
const kShareToken = 'share-token-for-tests';
const kPulseToken = 'pulse-token-for-tests';
const kShareOff =
  'Share links are turned off. Ask whoever sent this to export the script and send you the file instead.';
const kShareFailed = 'Could not open the shared script.';
const kShareExpired = 'This share link has expired — links live for 7 days.';

const online = await hasOnlineService();
const skip = online ? false : 'fennel serve has no online service in this build';
const pause = (ms) => new Promise((wake) => setTimeout(wake, ms));

/** A service with its own data folder and version manifest; `stop()` removes both. */
async function startService({ env = {}, serviceWorkers } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'fennel-online-'));
  const manifest = join(folder, 'version.json');
  writeFileSync(manifest, JSON.stringify({ version: '0.1.21', desktop: '0.1.21', download: '' }));
  const app = await startApp({
    serveArgs: ['--data', join(folder, 'data'), '--version-manifest', manifest],
    serveEnv: env,
    serviceWorkers,
  });
  return {
    app,
    folder,
    announce: (version) =>
      writeFileSync(
        manifest,
        JSON.stringify({ version, desktop: '0.1.21', download: `${app.base}/download` }),
      ),
    async stop() {
      await app.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

describe('share links', { skip }, () => {
  let service;
  before(async () => {
    service = await startService({ env: { SHARE_TOKEN: kShareToken } });
  });
  after(() => service?.stop());

  const api = (path, init = {}) =>
    fetch(`${service.app.base}/api/share${path}`, {
      ...init,
      headers: { authorization: `Bearer ${kShareToken}`, 'content-type': 'application/json' },
    });
  async function share(title, fountain, sidecar = { version: 1, lang: {} }) {
    const response = await api('', {
      method: 'POST',
      body: JSON.stringify({ title, fountain, sidecar }),
    });
    assert.equal(response.status, 201);
    return (await response.json()).id;
  }

  it('opens a share as a new script, cleans the address, and a reload repeats nothing', async () => {
    const id = await share(
      'Night Bus',
      'INT. BUS - NIGHT\n\nThe bus hums through the rain.\n\nMEERA\nவணக்கம்\n',
      { version: 1, lang: { 3: 'ta' } },
    );
    const { page, problems } = await openPage(service.app);
    await page.goto(`${service.app.base}/s/${id}`);
    await page.locator('.screen.editor .ProseMirror').waitFor();
    assert.equal(new URL(page.url()).pathname, '/');
    await page.getByText('The bus hums through the rain.').waitFor();
    await page.getByText('வணக்கம்').waitFor();
    assert.deepEqual(
      (await library(page)).map((entry) => entry.title),
      ['Night Bus'],
    );

    // The reload reopens the copy the address names, and makes no second one.
    await page.reload();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    await pause(1_000);
    assert.equal((await library(page)).length, 1);
    assert.equal(await page.getByLabel('Script title').inputValue(), 'Night Bus');
    assert.doesNotMatch(new URL(page.url()).pathname, /^\/s\//);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('tells why a revoked, missing or expired link cannot open, and stays home', async () => {
    const revoked = await share('Withdrawn', 'INT. ROOM - DAY\n');
    const revoking = await api(`/${revoked}`, { method: 'DELETE' });
    assert.ok(revoking.ok || revoking.status === 410, `revoking answered ${revoking.status}`);
    const expired = await share('Old news', 'EXT. PIER - DAWN\n');
    expire(service.folder, expired);
    const cases = [
      [revoked, kShareOff],
      [expired, kShareExpired],
      ['NoSuchShare123', kShareFailed],
    ];

    const { page } = await openPage(service.app);
    for (const [id, message] of cases) {
      await page.goto(`${service.app.base}/s/${id}`);
      const dialog = page.getByRole('alertdialog');
      await dialog.getByText(message, { exact: true }).waitFor();
      assert.equal(new URL(page.url()).pathname, '/');
      await dialog.getByRole('button', { name: 'OK' }).click();
      await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    }
    assert.equal((await library(page)).length, 0);
    await page.close();
  });
});

/**
 * Moves a share past its lifetime in the service's SQLite file: the only way to reach a link's
 * expiry without waiting the seven days.
 */
function expire(folder, id) {
  assert.match(id, /^[A-Za-z0-9_-]+$/);
  const file = join(folder, 'data', 'fennel.sqlite3');
  execFileSync('sqlite3', [file, `UPDATE shares SET expires_ms = 0 WHERE id = '${id}'`]);
}

describe('update notice', { skip }, () => {
  let service;
  before(async () => {
    mkdirSync(shots, { recursive: true });
    service = await startService();
  });
  after(() => service?.stop());

  const notice = (page) => page.getByRole('status').filter({ hasText: 'fennel 0.' });

  it('announces a newer version; Reload reloads and "Not now" hides it until a later one', async () => {
    service.announce('0.2.0');
    const { page, problems } = await openPage(service.app);
    await notice(page).getByText('fennel 0.2.0 is ready.').waitFor({ timeout: 10_000 });
    await page.screenshot({ path: join(shots, 'update-notice.png') });

    // Reload reloads the page and does not dismiss: the notice comes back.
    await page.evaluate(() => (window.beforeReload = true));
    await Promise.all([
      page.waitForEvent('load'),
      notice(page).getByRole('button', { name: 'Reload' }).click(),
    ]);
    assert.equal(await page.evaluate(() => window.beforeReload ?? false), false);
    await notice(page).waitFor({ timeout: 10_000 });

    await notice(page).getByRole('button', { name: 'Not now' }).click();
    await notice(page).waitFor({ state: 'detached' });
    assert.equal(await stored(page, 'fennel.update.dismissed'), '0.2.0');

    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    await pause(4_500);
    assert.equal(await notice(page).count(), 0);
    // The View menu still offers it.
    await page.getByRole('button', { name: 'View' }).click();
    await page.getByRole('menuitem', { name: '0.2.0 available' }).waitFor();

    service.announce('0.2.1');
    await page.reload();
    await notice(page).getByText('fennel 0.2.1 is ready.').waitFor({ timeout: 10_000 });
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('daily pulse and the owner dashboard', { skip }, () => {
  let service;
  before(async () => {
    mkdirSync(shots, { recursive: true });
    service = await startService({ env: { PULSE_TOKEN: kPulseToken } });
  });
  after(() => service?.stop());

  const output = (page) => page.locator('#output');

  it('sends one pulse on the first visit of a day and the dashboard counts it', async () => {
    const { app } = service;
    // A page of its own rather than openPage, whose seeding load could send a pulse of its own.
    const page = await app.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    const pulses = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/api/pulse') pulses.push(request);
    });
    const answered = page.waitForResponse(
      (response) => new URL(response.url()).pathname === '/api/pulse',
    );
    await page.goto(app.base + '/');
    const answer = await answered;
    assert.equal(answer.status(), 204);
    const body = JSON.parse(pulses[0].postData());
    assert.deepEqual(Object.keys(body), ['theme', 'mode', 'layout', 'platform', 'version']);
    assert.equal(body.platform, 'web');
    assert.equal(body.version, '0.1.21');

    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    await pause(3_000);
    assert.equal(pulses.length, 1);
    assert.deepEqual(problems, []);

    // The owner's page asks for the token once, then shows the count.
    const prompts = [];
    page.on('dialog', (dialog) => {
      prompts.push(dialog.message());
      void dialog.accept(kPulseToken);
    });
    await page.goto(`${app.base}/pulse.html`);
    await output(page).getByText('opens counted').waitFor();
    assert.equal(prompts.length, 1);
    assert.match(prompts[0], /PULSE_TOKEN/);
    assert.equal(await page.title(), 'fennel — pulse');
    const headline = await output(page).locator('.figure').allTextContents();
    assert.deepEqual(headline, ['1', '1']);
    const platform = output(page).locator('.group', { hasText: 'Platform' });
    assert.equal(await platform.locator('.row').textContent(), 'Web1 · 100%');
    const theme = body.theme;
    assert.ok(await output(page).locator('.group', { hasText: 'Theme' }).count(), theme);
    await page.screenshot({ path: join(shots, 'pulse-dashboard.png'), fullPage: true });

    // Another window reloads at once with the stored token.
    const asked = page.waitForRequest((request) => request.url().includes('/api/pulse?days=7'));
    await page.getByLabel('Window').selectOption('7');
    assert.equal((await asked).headers().authorization, `Bearer ${kPulseToken}`);
    await output(page).getByText('opens counted').waitFor();
    assert.equal(prompts.length, 1);
    await page.close();
  });

  it('shows each error in the gold box and forgets a refused token', async () => {
    const { app } = service;
    const page = await app.browser.newPage();
    const errorBox = output(page).locator('.error');
    let answer = null;
    page.on(
      'dialog',
      (dialog) => void (answer === null ? dialog.dismiss() : dialog.accept(answer)),
    );

    // Cancelling the prompt sends nothing. (The test before this one stored a token.)
    await page.addInitScript(() => localStorage.removeItem('fennel.pulse.token'));
    const requests = [];
    page.on('request', (request) => request.url().includes('/api/pulse') && requests.push(request));
    await page.goto(`${app.base}/pulse.html`);
    await output(page).getByText('No token, nothing to show.').waitFor();
    assert.equal(requests.length, 0);

    answer = 'not-the-token';
    await page.getByRole('button', { name: 'Reload' }).click();
    await errorBox.getByText('That token was refused. Reload to enter it again.').waitFor();
    assert.equal(await stored(page, 'fennel.pulse.token'), null);
    const edge = await errorBox.evaluate((box) => getComputedStyle(box).borderLeftColor);
    assert.equal(edge, 'rgb(215, 177, 106)');

    answer = kPulseToken;
    await page.getByRole('button', { name: 'Reload' }).click();
    await output(page)
      .getByText(/opens counted|No pings in this window yet/)
      .waitFor();
    await page.getByRole('button', { name: 'Forget token' }).click();
    await output(page).getByText('Token forgotten. Reload to enter another.').waitFor();
    assert.equal(await stored(page, 'fennel.pulse.token'), null);

    // The service answers no failure status or broken body on demand; these two are staged.
    await page.evaluate((token) => localStorage.setItem('fennel.pulse.token', token), kPulseToken);
    await page.route('**/api/pulse?*', (route) => route.fulfill({ status: 503, body: '' }));
    await page.getByRole('button', { name: 'Reload' }).click();
    await errorBox.getByText('The server answered 503.').waitFor();
    await page.unroute('**/api/pulse?*');
    await page.route('**/api/pulse?*', (route) => route.fulfill({ status: 200, body: 'not json' }));
    await page.getByRole('button', { name: 'Reload' }).click();
    await errorBox.getByText(/JSON/).waitFor();
    await page.unroute('**/api/pulse?*');

    // A network failure shows the browser's own words.
    await app.server.stop();
    await page.getByRole('button', { name: 'Reload' }).click();
    await errorBox.getByText('Failed to fetch').waitFor();
    await page.close();
  });

  it('says the endpoint is off when the service has no token', async () => {
    const bare = await startService();
    try {
      const page = await bare.app.browser.newPage();
      page.on('dialog', (dialog) => void dialog.accept('any-token'));
      await page.goto(`${bare.app.base}/pulse.html`);
      await output(page)
        .locator('.error')
        .getByText(
          "The endpoint is off: PULSE_TOKEN is not set in this site's environment variables.",
        )
        .waitFor();
      const robots = await page.locator('meta[name="robots"]').getAttribute('content');
      assert.equal(robots, 'noindex, nofollow');
    } finally {
      await bare.stop();
    }
  });
});

describe('offline shell', { skip }, () => {
  let service;
  before(async () => {
    service = await startService({ env: { SHARE_TOKEN: kShareToken }, serviceWorkers: 'allow' });
  });
  after(() => service?.stop());

  it('reloads from the cached shell with the server gone, and never answers the API from a cache', async () => {
    const { app } = service;
    const { page } = await openPage(app);
    await page.evaluate(() => navigator.serviceWorker.ready);
    // A second load runs under the worker, which then keeps the shell and the assets.
    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));

    const shareResponse = await page.evaluate(async () => (await fetch('/api/share/x')).status);
    assert.equal(shareResponse, 404);
    const cached = await page.evaluate(async () => {
      const all = {};
      for (const name of await caches.keys()) {
        all[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
      }
      return all;
    });
    assert.deepEqual(Object.keys(cached).sort(), ['fennel-assets-v1', 'fennel-shell-v1']);
    assert.deepEqual(cached['fennel-shell-v1'], ['/']);
    assert.ok(cached['fennel-assets-v1'].length <= 12);
    assert.ok(
      Object.values(cached)
        .flat()
        .every((path) => !path.startsWith('/api/')),
    );

    await app.server.stop();
    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    const offline = await page.evaluate(() =>
      fetch('/api/share/x').then(
        (response) => `answered ${response.status}`,
        (error) => error.name,
      ),
    );
    assert.equal(offline, 'TypeError');

    // A share link opened offline gets the shell, then fails to fetch the share.
    await page.goto(`${app.base}/s/AbC_9-x`);
    await page.getByRole('alertdialog').getByText(kShareFailed, { exact: true }).waitFor();
    await page.close();
  });
});

describe('installable application files', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(() => app?.stop());

  it('serves the manifest, every icon it names, the worker and the dashboard as files', async () => {
    const get = (path) => fetch(app.base + path);
    const manifest = await (await get('/manifest.webmanifest')).json();
    assert.equal(manifest.start_url, '/');
    const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)].join('x');
    for (const icon of [
      ...manifest.icons,
      { src: '/icons/apple-touch-icon.png', sizes: '180x180' },
    ]) {
      const response = await get(icon.src);
      assert.equal(response.status, 200, icon.src);
      const bytes = Buffer.from(await response.arrayBuffer());
      if (icon.src.endsWith('.png')) assert.equal(pngSize(bytes), icon.sizes, icon.src);
      else assert.match(String(bytes), /^<svg /);
    }
    const worker = await get('/sw.js');
    assert.match(worker.headers.get('content-type'), /javascript/);
    assert.match(await worker.text(), /fennel-shell-v1/);
    const dashboard = await (await get('/pulse.html')).text();
    assert.match(dashboard, /<title>fennel — pulse<\/title>/);
  });
});

describe('pulse switch', () => {
  let app;
  before(async () => {
    mkdirSync(shots, { recursive: true });
    app = await startApp();
  });
  after(() => app?.stop());

  it('turns the pulse off and back on from the History panel, forgetting the day', async () => {
    const { page, problems } = await openPage(app, {
      storage: { 'fennel.pulse': JSON.stringify({ day: '2026-01-02' }) },
    });
    await openFountain(page, 'pier.fountain', 'EXT. PIER - DAWN\n\nGulls.\n');
    await page
      .getByRole('navigation', { name: 'Script' })
      .getByRole('button', { name: 'History' })
      .click();
    const note = page.locator('[data-note="pulse"]');
    await note.getByText(/^Once a day fennel counts which theme, frame and mode/).waitFor();
    await page.screenshot({ path: join(shots, 'history-pulse.png') });

    await note.getByRole('button', { name: 'Turn that off' }).click();
    await note.getByRole('button', { name: 'Turn that back on' }).waitFor();
    assert.equal(await stored(page, 'fennel.pulse'), '{"off":true}');
    await note.getByRole('button', { name: 'Turn that back on' }).click();
    await note.getByRole('button', { name: 'Turn that off' }).waitFor();
    assert.equal(await stored(page, 'fennel.pulse'), '{}');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
