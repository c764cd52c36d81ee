// What a writer meets on a first day: the page never clipped beside the panels, a long PDF
// that shows its progress, the phone layout, the title page sheet, Analysis' labels, and the
// small faults of find, suggestions, the element bar, the Recent card and Ctrl+S.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openFountain, openPage, startApp, until, withoutSavePicker } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
  await withoutSavePicker(app);
});
after(async () => {
  await app?.stop();
});

/** Scenes with action lines as long as a line of the page, and a right-aligned transition. */
function script(scenes) {
  const lines = ['Title: Monsoon', ''];
  for (let n = 1; n <= scenes; n++) {
    lines.push(
      `INT. ROOM ${n} - DAY`,
      '',
      `Anna crosses the room and opens the window wide on the rain ${n}.`,
      '',
    );
    lines.push(n % 2 ? 'ANNA' : 'RAVI', `Line ${n}.`, '', '> CUT TO:', '');
  }
  return lines.join('\n');
}

const rail = (page) => page.getByRole('navigation', { name: 'Script' });

/** How far the page's right edge runs past what its scrolling area shows, in pixels. */
const clipped = (page) =>
  page.evaluate(() => {
    const host = document.querySelector('.editor-host');
    const pageBox = host.querySelector('.script-page').getBoundingClientRect();
    const hostBox = host.getBoundingClientRect();
    return Math.max(0, pageBox.right - (hostBox.left + host.clientWidth));
  });

describe('the page beside the panels', () => {
  it('is never clipped: the outline makes way while a panel is open, and comes back', async () => {
    const { page, problems } = await openPage(app, { viewport: { width: 1280, height: 800 } });
    await openFountain(page, 'monsoon.fountain', script(4));
    const outline = page.getByRole('complementary', { name: 'Scenes' });
    await outline.waitFor();
    const besidePage = async () =>
      (await outline.count()) === 1 &&
      (await outline.evaluate((el) => getComputedStyle(el).position)) !== 'absolute';
    for (const panel of ['Analysis', 'History']) {
      await rail(page).getByRole('button', { name: panel }).click();
      await page.locator('.sheet > .panel').waitFor();
      await until(async () => (await clipped(page)) === 0, `the page whole beside ${panel}`);
      assert.equal(await besidePage(), false, `the outline makes way for ${panel}`);
      // Asked for, it lies over the page, and choosing a scene folds it again.
      await rail(page).getByRole('button', { name: 'Outline' }).click();
      assert.equal(await outline.evaluate((el) => getComputedStyle(el).position), 'absolute');
      await outline.getByRole('button').nth(1).click();
      await until(async () => (await outline.count()) === 0, 'folded after a choice');
      await rail(page).getByRole('button', { name: panel }).click();
      await until(besidePage, `the outline back after ${panel}`);
    }
    assert.deepEqual(problems, []);
  });
});

describe('a long PDF', () => {
  it('shows its progress and keeps the dialog until the file is saved', async () => {
    const { page, problems } = await openPage(app);
    // The layout engine arrives slowly, as on a first export over a slow line.
    let release;
    const held = new Promise((done) => (release = done));
    await page.route(/fennel_layout.*\.wasm$/, async (route) => {
      await held;
      await route.continue();
    });
    await openFountain(page, 'monsoon.fountain', script(60));
    await rail(page).getByRole('button', { name: 'Export' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    const button = dialog.getByRole('button', { name: 'Making the PDF…' });
    await button.waitFor();
    assert.equal(await button.isDisabled(), true);
    const status = page.locator('.status-line').getByRole('status');
    assert.match(await status.textContent(), /^Making the PDF: /);
    release();
    const saved = await download;
    assert.equal(saved.suggestedFilename(), 'monsoon.pdf');
    await until(async () => (await dialog.count()) === 0, 'the dialog closed once saved');
    assert.equal(await status.textContent(), '');
    assert.deepEqual(problems, []);
  });

  it('abandons the PDF when the writer cancels', async () => {
    const { page, problems } = await openPage(app);
    let release;
    const held = new Promise((done) => (release = done));
    await page.route(/fennel_layout.*\.wasm$/, async (route) => {
      await held;
      await route.continue();
    });
    await openFountain(page, 'monsoon.fountain', script(3));
    await rail(page).getByRole('button', { name: 'Export' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    let downloads = 0;
    page.on('download', () => (downloads += 1));
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    await dialog.getByRole('button', { name: 'Making the PDF…' }).waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await dialog.count(), 0);
    release();
    await page.waitForTimeout(1500);
    assert.equal(downloads, 0);
    assert.equal(await page.locator('.status-line').getByRole('status').textContent(), '');
    assert.deepEqual(problems, []);
  });
});
