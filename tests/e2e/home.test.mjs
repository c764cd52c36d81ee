// The home screen as a person uses it: starting, making and opening scripts, tidying Recent,
// the samples, and opening a file.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { forgetStorage, library, openFountain, openPage, startApp, stored } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const recentCards = (page) => page.locator('.recent-card');
const heading = (page, name) => page.getByRole('heading', { name, level: 2, exact: true });

async function backHome(page) {
  await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
  await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
}

describe('home screen', () => {
  it('first run shows Start with only the new-script card and the samples', async () => {
    const { page, problems } = await openPage(app);
    await heading(page, 'Start').waitFor();
    assert.equal(await heading(page, 'Recent').count(), 0);
    assert.equal(await page.locator('.card-grid > li').count(), 1);
    assert.equal(await page.getByText('Start a blank screenplay').count(), 1);
    assert.equal(await page.getByText(/stored in this browser/).count(), 0);
    assert.equal(await page.getByText(/removed from Recent/).count(), 0);
    assert.equal(await page.locator('.sample-card').count(), 2);
    assert.equal(await page.title(), 'fennel');
    // The default look, once the application has started.
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'board');
    const footer = page.getByRole('link', { name: 'What fennel is, and what it isn’t yet' });
    assert.match(await footer.getAttribute('href'), /\?theme=board$/);
    assert.equal(await footer.getAttribute('rel'), 'noopener noreferrer');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('a new script opens in the editor and is listed under Recent after a reload', async () => {
    const { page, problems } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor').waitFor();
    await page.waitForFunction(() => localStorage.getItem('fennel.library.v1') !== null);
    const [entry] = await library(page);
    assert.equal(entry.title, 'untitled');

    // A fresh start at home: a reload would reopen the script the address names.
    await page.goto(new URL('/', page.url()).href);
    await heading(page, 'Recent').waitFor();
    const card = recentCards(page);
    assert.equal(await card.count(), 1);
    assert.equal(await card.locator('.card-title').textContent(), 'untitled');
    assert.equal(await card.locator('.card-meta').textContent(), '1 scene · ≈1 min');
    assert.notEqual((await card.locator('.card-time').textContent()).trim(), '');
    assert.equal(await page.getByText(/stored in this browser, on this device/).count(), 1);
    // A fresh start never reopens the last script by itself.
    assert.equal(await page.locator('.screen.editor').count(), 0);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('removes, shows, puts back and deletes with the confirm dialog', async () => {
    const { page } = await openPage(app);
    for (let i = 0; i < 2; i++) {
      await page.getByRole('button', { name: 'New script', exact: true }).first().click();
      await page.locator('.screen.editor').waitFor();
      await backHome(page);
    }
    assert.equal(await recentCards(page).count(), 2);

    const [first, second] = await library(page);
    await recentCards(page).first().hover();
    await page.getByRole('button', { name: 'Remove untitled from Recent' }).first().click();
    await recentCards(page).nth(0).hover();
    await page.getByRole('button', { name: 'Remove untitled from Recent' }).click();
    await heading(page, 'Start').waitFor();
    assert.equal(await recentCards(page).count(), 0);

    const disclosure = page.getByRole('button', { name: 'Show 2 removed from Recent' });
    await disclosure.click();
    await page.getByRole('button', { name: 'Hide 2 removed from Recent' }).waitFor();
    assert.equal(await page.locator('.removed-row').count(), 2);
    assert.ok((await library(page)).every((entry) => entry.hidden === true));

    await page.getByRole('button', { name: 'Put back' }).first().click();
    await heading(page, 'Recent').waitFor();
    assert.equal(await recentCards(page).count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Hide 1 removed from Recent' }).count(), 1);

    // Cancel leaves everything; Delete removes the record and its versions.
    await page.locator('.removed-row').getByRole('button', { name: 'Delete untitled' }).click();
    const dialog = page.getByRole('alertdialog');
    assert.equal(
      await dialog.locator('.modal-message').textContent(),
      'Delete “untitled”? This cannot be undone.',
    );
    await page
      .waitForFunction(() => document.activeElement?.textContent === 'Cancel', null, {
        timeout: 5000,
      })
      .catch(() => {});
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Cancel');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal((await library(page)).length, 2);

    const removedId = (await library(page)).find((entry) => entry.hidden)?.id;
    await page.evaluate((id) => localStorage.setItem(`fennel.snaps.${id}`, '[]'), removedId);
    await page.locator('.removed-row').getByRole('button', { name: 'Delete untitled' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').waitFor({ state: 'detached' });
    assert.deepEqual(
      (await library(page)).map((entry) => entry.id),
      [first.id, second.id].filter((id) => id !== removedId),
    );
    assert.equal(await stored(page, `fennel.docs.${removedId}`), null);
    assert.equal(await stored(page, `fennel.snaps.${removedId}`), null);
    assert.equal(await page.getByText(/removed from Recent/).count(), 0);

    // Escape cancels a confirm, too.
    await recentCards(page).first().hover();
    await recentCards(page).first().getByRole('button', { name: 'Delete untitled' }).click();
    // The dialog opens a frame after the click; a key pressed before that goes to the page.
    await page.getByRole('alertdialog').waitFor();
    await page.waitForFunction(() => document.activeElement?.closest('[role="alertdialog"]'));
    await page.keyboard.press('Escape');
    await page.getByRole('alertdialog').waitFor({ state: 'detached' });
    assert.equal((await library(page)).length, 1);
    await page.close();
  });

  it('opening a removed script brings it back to Recent', async () => {
    const { page } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor').waitFor();
    await backHome(page);
    await recentCards(page).first().hover();
    await page.getByRole('button', { name: 'Remove untitled from Recent' }).click();
    await page.getByRole('button', { name: 'Show 1 removed from Recent' }).click();
    await page.locator('.removed-title').click();
    await page.locator('.screen.editor').waitFor();
    await backHome(page);
    assert.equal(await recentCards(page).count(), 1);
    await page.close();
  });

  it('a sample opens as a new script with its title page and languages unset', async () => {
    const { page, problems } = await openPage(app);
    await page.locator('.sample-card', { hasText: 'Naalaikku' }).click();
    await page.locator('.screen.editor').waitFor();
    const [entry] = await library(page);
    const record = JSON.parse(await stored(page, `fennel.docs.${entry.id}`));
    assert.equal(record.title, 'நாளைக்கு (Naalaikku — Tomorrow)');
    assert.deepEqual(record.titlePage, {
      credit: 'sample script',
      author: 'fennel',
      draftDate: '2026-08-09',
    });
    assert.equal(record.script.filter((e) => e.type === 'scene_heading').length, 7);
    assert.ok(record.script.every((e) => !('lang' in e)));
    assert.equal(entry.scenes, 7);
    await page.getByText('ஆறு ரூபாய் தான் இருக்கு.').waitFor();

    await backHome(page);
    await page.locator('.sample-card', { hasText: 'Chakka' }).click();
    await page.locator('.screen.editor').waitFor();
    await backHome(page);
    const titles = (await library(page)).map((e) => e.title);
    assert.deepEqual(titles, ['நாளைக்கு (Naalaikku — Tomorrow)', 'ചക്ക (Chakka — Jackfruit)']);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('opens a .fountain file chosen with Open .fountain, and the same file twice', async () => {
    const { page } = await openPage(app);
    const file = {
      name: 'pilot.final.fountain',
      mimeType: 'text/plain',
      buffer: Buffer.from('\ufeff.INT. BUS - NIGHT\r\n\r\n!The driver hums.\r\n'),
    };
    for (let i = 0; i < 2; i++) {
      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Open .fountain' }).click();
      await (await chooser).setFiles(file);
      await page.locator('.screen.editor').waitFor();
      await page.getByText('The driver hums.').waitFor();
      await backHome(page);
    }
    const entries = await library(page);
    assert.deepEqual(
      entries.map((e) => e.title),
      ['pilot.final', 'pilot.final'],
    );
    assert.notEqual(entries[0].id, entries[1].id);

    // A project file that cannot be read says so and creates nothing.
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Open .fountain' }).click();
    await (
      await chooser
    ).setFiles({
      name: 'MyScript.FENNEL',
      mimeType: 'application/json',
      buffer: Buffer.from('{oops'),
    });
    const message = page.getByRole('alertdialog');
    await message.waitFor();
    assert.match(
      await message.textContent(),
      /^MyScript\.FENNEL is not a \.fennel file this version can read\./,
    );
    await page.keyboard.press('Escape');
    await message.waitFor({ state: 'detached' });
    assert.equal((await library(page)).length, 2);
    await page.close();
  });

  it('opens a script posted on the command channel, writing the open one first', async () => {
    const { page } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor').waitFor();
    await openFountain(page, 'notes', 'Title: Night Bus\n\n!Rain.\n');
    await page.getByText('Rain.').waitFor();
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent('fennel:shell', { detail: { type: 'menu:new-script' } }),
      ),
    );
    await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('fennel.library.v1')).length === 3,
    );
    const titles = (await library(page)).map((e) => e.title);
    assert.deepEqual(titles, ['untitled', 'Night Bus', 'untitled']);
    await page.close();
  });

  it('turns the legacy single-script key into one script', async () => {
    const legacy = {
      version: 1,
      title: 'Old Draft',
      fountain: '.EXT. PIER - DAWN\n\n@ANNA\nவணக்கம்\n',
      sidecar: { version: 1, lang: { 2: 'ta' } },
      savedAt: '2025-11-02T09:30:00.000Z',
    };
    const { page } = await openPage(app, { storage: { 'fennel.doc.v1': JSON.stringify(legacy) } });
    await heading(page, 'Recent').waitFor();
    assert.equal(await stored(page, 'fennel.doc.v1'), null);
    const entries = await library(page);
    assert.equal(entries.length, 1);
    assert.equal(entries[0].title, 'Old Draft');
    assert.equal(entries[0].savedAt, legacy.savedAt);
    const record = JSON.parse(await stored(page, `fennel.docs.${entries[0].id}`));
    assert.equal(record.script[2].lang, 'ta');
    await page.close();
  });

  it('keeps the library readable and the application running when the store is full', async () => {
    const { page, problems } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor').waitFor();
    await backHome(page);
    await page.evaluate(() => {
      // Fill the origin's quota with one key, halving the chunk until nothing more fits.
      let chunk = 'x'.repeat(1 << 22);
      let n = 0;
      while (chunk.length > 0) {
        try {
          localStorage.setItem(`filler.${n++}`, chunk);
        } catch {
          chunk = chunk.slice(0, chunk.length >> 1);
        }
      }
    });
    await page.reload();
    await heading(page, 'Recent').waitFor();
    assert.equal(await recentCards(page).count(), 1);

    // A new script cannot be stored: the route stays, nothing is shown, the app goes on.
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    assert.equal(await page.locator('.screen.home').count(), 1);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal((await library(page)).length, 1);

    // Settings still change for this run.
    await page.getByRole('button', { name: 'View' }).click();
    await page.getByRole('menuitemradio', { name: /^Night/ }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'night');
    await recentCards(page).locator('.card-open').click();
    await page.locator('.screen.editor').waitFor();
    assert.deepEqual(problems, []);
    await forgetStorage(page);
    await page.close();
  });
});
