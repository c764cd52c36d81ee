// Themes, frames and modes as the writer sees them: applied before the first paint, chosen
// from the View menu, carried in the address, and kept across reloads.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fakeDesktopBridge, openPage, startApp, stored } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const marker = (page, name) => page.evaluate((n) => document.documentElement.dataset[n], name);
const chrome = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('meta[name="theme-color"]')].map((m) => [m.media, m.content]),
  );

async function chooseInViewMenu(page, role, name) {
  await page.getByRole('button', { name: 'View' }).click();
  const menu = page.getByRole('menu', { name: 'Theme and mode' });
  await menu.waitFor();
  await menu.getByRole(role, { name }).click();
}

describe('view settings', () => {
  // Keeps the application's script from loading and reloads: what shows then is the start
  // script's work alone, which is what the first frame paints.
  async function firstFrame(page) {
    await page.route(/\/assets\/.*\.js$/, (route) => route.abort());
    await page.reload({ waitUntil: 'domcontentloaded' });
    const seen = await page.evaluate(
      () =>
        new Promise((done) =>
          requestAnimationFrame(() =>
            done({
              attrs: { ...document.documentElement.dataset },
              body: getComputedStyle(document.body).backgroundColor,
              mounted: document.getElementById('root').childElementCount,
            }),
          ),
        ),
    );
    await page.unroute(/\/assets\/.*\.js$/);
    assert.equal(seen.mounted, 0);
    return seen;
  }

  it('paints the stored theme before the application runs', async () => {
    const { page } = await openPage(app, {
      storage: {
        'fennel.view': JSON.stringify({ theme: 'night', mode: 'minimal', layout: 'toolbar' }),
        'fennel.numbers': 'on',
        'fennel.typewriter': 'yes',
      },
    });
    const seen = await firstFrame(page);
    assert.deepEqual(seen.attrs, {
      theme: 'night',
      mode: 'minimal',
      frame: 'toolbar',
      numbers: 'on',
      typewriter: 'off',
    });
    assert.equal(seen.body, 'rgb(15, 18, 22)');
    await page.close();
  });

  it('paints a first run on a dark system in Night, then starts in Board', async () => {
    const { page } = await openPage(app);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => localStorage.clear());
    const seen = await firstFrame(page);
    assert.deepEqual(seen.attrs, { numbers: 'off', typewriter: 'off' });
    assert.equal(seen.body, 'rgb(15, 18, 22)');
    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    assert.equal(
      await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
      'rgb(10, 13, 14)',
    );
    await page.close();
  });

  it('sends the desktop "ready" call once, and asks for no browser storage persistence', async () => {
    const page = await app.browser.newPage();
    await page.addInitScript(fakeDesktopBridge);
    await page.addInitScript(() => {
      navigator.storage.persist = () => {
        window.__calls.push('persist');
        return Promise.resolve(true);
      };
    });
    await page.goto(app.base + '/');
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor').waitFor();
    await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.__calls), ['ready']);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });

  it('applies, stores and removes a theme carried in the address', async () => {
    const { page } = await openPage(app, { path: '/?theme=night&x=1#here' });
    assert.equal(await marker(page, 'theme'), 'night');
    assert.equal(new URL(page.url()).search, '?x=1');
    assert.equal(new URL(page.url()).hash, '#here');
    assert.equal(JSON.parse(await stored(page, 'fennel.view')).theme, 'night');
    assert.deepEqual(await chrome(page), [
      ['(prefers-color-scheme: light)', '#171b21'],
      ['(prefers-color-scheme: dark)', '#171b21'],
    ]);
    await page.close();
  });

  it('switches theme, frame and mode from the View menu and keeps them across a reload', async () => {
    const { page } = await openPage(app);
    await chooseInViewMenu(page, 'menuitemradio', /^Goldenrod/);
    assert.equal(await page.getByRole('menu').count(), 0, 'choosing closes the menu');
    await chooseInViewMenu(page, 'menuitemradio', /^Toolbar/);
    await chooseInViewMenu(page, 'menuitemradio', /^Minimal/);
    await page.getByRole('button', { name: 'View' }).click();
    await page.getByRole('menuitemcheckbox', { name: /Scene numbers/ }).click();
    assert.equal(await page.getByRole('menu').count(), 1, 'a page switch leaves the menu open');
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('menu').count(), 0);

    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    assert.equal(await marker(page, 'theme'), 'goldenrod');
    assert.equal(await marker(page, 'frame'), 'toolbar');
    assert.equal(await marker(page, 'mode'), 'minimal');
    assert.equal(await marker(page, 'numbers'), 'on');
    assert.equal(await stored(page, 'fennel.numbers'), 'on');
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundImage);
    assert.match(background, /linear-gradient/);
    await page.getByRole('button', { name: 'View' }).click();
    // Theme, frame and mode; the paper's own choice is checked too, in its group.
    const chosen = await page
      .getByRole('menu')
      .locator('.menu-choice[role="menuitemradio"][aria-checked="true"]')
      .allTextContents();
    assert.equal(
      await page
        .getByRole('group', { name: 'Paper' })
        .getByRole('menuitemradio', { checked: true })
        .textContent(),
      'US Letter',
    );
    assert.deepEqual(
      chosen.map((text) => text.split(/(?=[A-Z])/)[0]),
      ['Goldenrod', 'Toolbar', 'Minimal'],
    );
    await page.close();
  });

  it('Auto follows a dark system and sets both chrome colours', async () => {
    const { page } = await openPage(app);
    await page.emulateMedia({ colorScheme: 'dark' });
    await chooseInViewMenu(page, 'menuitemradio', /^Auto/);
    assert.equal(
      await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
      'rgb(15, 18, 22)',
    );
    assert.deepEqual(await chrome(page), [
      ['(prefers-color-scheme: light)', '#ffffff'],
      ['(prefers-color-scheme: dark)', '#171b21'],
    ]);
    const href = await page.getByRole('link', { name: /What fennel is/ }).getAttribute('href');
    assert.equal(new URL(href).searchParams.has('theme'), false);
    await page.close();
  });

  it('zen hides the rail, and Escape or the button leave it', async () => {
    const { page } = await openPage(app);
    await chooseInViewMenu(page, 'menuitemradio', /^Zen/);
    const leave = page.getByRole('button', { name: 'Esc to leave zen' });
    await leave.waitFor();
    assert.equal(await leave.getAttribute('title'), 'Leave zen (Esc)');
    assert.equal(await page.getByRole('navigation').isVisible(), false);
    await page.keyboard.press('Escape');
    await leave.waitFor({ state: 'detached' });
    assert.equal(await marker(page, 'mode'), 'classic');

    await chooseInViewMenu(page, 'menuitemradio', /^Zen/);
    await leave.click();
    assert.equal(await marker(page, 'mode'), 'classic');
    assert.equal(JSON.parse(await stored(page, 'fennel.view')).mode, 'classic');
    await page.close();
  });
});
