// The private pad and the title page sheet as a writer uses them: what the library keeps
// after typing in them, how they close (with and without motion), and how Escape walks out
// of the pad and then out of zen one step per press. Screenshots of both sheets.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { newScript, openPage, repo, startApp, stored } from './harness.mjs';

const shots = join(repo, 'build/screens');
let app;
before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** The stored record once the save after the last change has run. */
async function saved(page, id) {
  await page.waitForTimeout(700);
  return JSON.parse(await stored(page, `fennel.docs.${id}`));
}

const focusIn = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (active?.closest('.pad-editor-host')) return 'pad';
    if (active?.closest('.editor-host')) return 'script';
    return active?.getAttribute('aria-label') ?? active?.tagName ?? null;
  });

const mode = (page) => page.evaluate(() => document.documentElement.dataset.mode);
const padRegion = (page) => page.getByRole('region', { name: 'Private pad' });
const railButton = (page, name) =>
  page.getByRole('navigation').getByRole('button', { name, exact: true });

describe('pad and title page', () => {
  it('keeps the pad in the library record, apart from the script', async () => {
    const { page, problems } = await openPage(app);
    const id = await newScript(page);
    await page.keyboard.type('INT. HOUSE - NIGHT');

    const padButton = railButton(page, 'Pad');
    await padButton.click();
    await padRegion(page).waitFor();
    assert.equal(await padButton.getAttribute('aria-pressed'), 'true');
    assert.equal(await focusIn(page), 'pad');
    await page.keyboard.type('Remember the rain');
    await page.keyboard.press('Enter');
    await page.keyboard.type('RAVI');
    await page.keyboard.press('Tab');
    // The status line follows the active editor: the pad's cursor, not the script's.
    assert.match(await page.locator('[data-status=element]').innerText(), /Character/);
    // Commands from outside go to the pad while it is open, and leave the script alone.
    const setElement = (type) =>
      page.evaluate((t) => {
        const detail = { type: 'menu:set-element', payload: { type: t } };
        window.dispatchEvent(new CustomEvent('fennel:shell', { detail }));
      }, type);
    await setElement('transition');
    assert.match(await page.locator('[data-status=element]').innerText(), /Transition/);
    assert.equal(await focusIn(page), 'pad');
    await setElement('character');
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(shots, 'pad-sheet.png') });

    await page.getByRole('button', { name: 'Close pad' }).click();
    await padRegion(page).waitFor({ state: 'detached' });
    assert.equal(await padButton.getAttribute('aria-pressed'), 'false');
    assert.equal(await focusIn(page), 'script');
    assert.match(await page.locator('[data-status=element]').innerText(), /Scene Heading/);

    const record = await saved(page, id);
    assert.deepEqual(
      record.pad.map(({ type, text }) => [type, text]),
      [
        ['action', 'Remember the rain'],
        ['character', 'RAVI'],
      ],
    );
    assert.deepEqual(
      record.script.map(({ text }) => text),
      ['INT. HOUSE - NIGHT'],
    );

    // The address names the script, so the reload reopens it.
    await page.reload();
    await page.locator('.screen.editor .editor-host .ProseMirror').waitFor();
    await railButton(page, 'Pad').click();
    assert.deepEqual(await padRegion(page).locator('.ProseMirror .el').allInnerTexts(), [
      'Remember the rain',
      'RAVI',
    ]);
    // A press on the sheet itself leaves it open; one on the backdrop closes it.
    await padRegion(page).locator('.sheet-note').click();
    assert.equal(await padRegion(page).count(), 1);
    const backdrop = await page.locator('.sheet-backdrop').boundingBox();
    await page.mouse.click(backdrop.x + 6, backdrop.y + backdrop.height / 2);
    await padRegion(page).waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('saves the title page cleaned and shares the title with the header', async () => {
    const { page, problems } = await openPage(app);
    const id = await newScript(page);
    const button = railButton(page, 'Title page');
    assert.equal(
      await button.getAttribute('title'),
      'Title, credit, author, draft date, contact — what the exported file opens with',
    );
    await button.click();
    const sheet = page.getByRole('region', { name: 'Title page' });
    await sheet.waitFor();
    assert.equal(await focusIn(page), 'Title');
    await sheet.getByLabel('Title', { exact: true }).fill('Kadal');
    assert.equal(await page.getByLabel('Script title').inputValue(), 'Kadal');

    await sheet.getByLabel('Credit').fill('Written by');
    await sheet.getByLabel('Author').fill('  Meera Nair  ');
    await sheet.getByLabel('Source').fill('gone again');
    await sheet.getByLabel('Source').fill('');
    await sheet.getByLabel('Contact').click();
    await page.keyboard.type('Meera Nair');
    await page.keyboard.press('Enter');
    await page.keyboard.type('meera@example.com');
    await sheet.getByLabel('Draft date').fill('15 December 2026');
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, 'title-page-sheet.png') });

    const record = await saved(page, id);
    assert.equal(record.title, 'Kadal');
    assert.deepEqual(record.titlePage, {
      credit: 'Written by',
      author: 'Meera Nair',
      draftDate: '15 December 2026',
      contact: 'Meera Nair\nmeera@example.com',
    });
    // The header's title field edits the same title the sheet shows.
    await page.getByLabel('Script title').fill('Kadal Two');
    assert.equal(await sheet.getByLabel('Title', { exact: true }).inputValue(), 'Kadal Two');

    // Narrow screens stack the foot in one column with the right-hand fields left-aligned.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, 'title-page-sheet-phone.png') });
    const boxes = await sheet.evaluate((node) => {
      const box = (sel) => node.querySelector(sel).getBoundingClientRect();
      return {
        contact: box('.tp-contact'),
        date: box('.tp-draftDate'),
        align: getComputedStyle(node.querySelector('.tp-draftDate')).textAlign,
      };
    });
    assert.ok(boxes.date.top >= boxes.contact.bottom, 'the draft date sits under the contact');
    assert.equal(Math.round(boxes.date.width), Math.round(boxes.contact.width));
    assert.equal(boxes.align, 'left');
    await page.setViewportSize({ width: 1280, height: 860 });

    await sheet.getByLabel('Credit').press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.equal(await focusIn(page), 'script');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('walks out of the pad, then out of zen, one Escape at a time', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    await railButton(page, 'Pad').click();
    await padRegion(page).waitFor();
    await railButton(page, 'Zen').click();
    assert.equal(await mode(page), 'zen');
    await padRegion(page).locator('.ProseMirror').click();
    await page.keyboard.type('a thought');

    await page.keyboard.press('Escape');
    await padRegion(page).waitFor({ state: 'detached' });
    assert.equal(await mode(page), 'zen', 'the Escape that closed the pad also left zen');
    assert.equal(await focusIn(page), 'script');
    await page.keyboard.press('Escape');
    assert.equal(await mode(page), 'classic');

    // The title page sheet in zen: Escape closes the sheet only.
    await railButton(page, 'Title page').click();
    await railButton(page, 'Zen').click();
    await page.getByRole('region', { name: 'Title page' }).getByLabel('Notes').click();
    await page.keyboard.press('Escape');
    await page.getByRole('region', { name: 'Title page' }).waitFor({ state: 'detached' });
    assert.equal(await mode(page), 'zen');
    await page.keyboard.press('Escape');
    assert.equal(await mode(page), 'classic');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('plays the closing motion, and none when reduced motion is preferred', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    /** Closes the pad and answers what is on the page right after the close request. */
    const closeAndLook = () =>
      page.evaluate(async () => {
        document.querySelector('.sheet-close').click();
        await new Promise((wake) => setTimeout(wake, 0));
        return document.querySelector('.sheet-backdrop')?.className ?? 'gone';
      });
    await railButton(page, 'Pad').click();
    await padRegion(page).waitFor();
    assert.match(await closeAndLook(), /closing/);
    await padRegion(page).waitFor({ state: 'detached' });

    await page.emulateMedia({ reducedMotion: 'reduce' });
    await railButton(page, 'Pad').click();
    await padRegion(page).waitFor();
    assert.equal(await closeAndLook(), 'gone');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
