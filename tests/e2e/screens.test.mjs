// The home screen in every theme and frame, and on a phone-sized screen. Screenshots go to
// build/screens/ for a person to look at; the checks catch layouts that spill sideways.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { openPage, repo, startApp } from './harness.mjs';

const shots = join(repo, 'build/screens');
let app;
before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

async function withScripts(page) {
  for (const sample of ['Naalaikku', 'Chakka']) {
    await page.locator('.sample-card', { hasText: sample }).click();
    await page.locator('.screen.editor').waitFor();
    await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
  }
  await page.getByRole('button', { name: 'New script', exact: true }).first().click();
  await page.locator('.screen.editor').waitFor();
  await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
  await page.locator('.recent-card').nth(2).waitFor();
}

const overflow = (page) =>
  page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

describe('screens', () => {
  it('every theme and frame', async () => {
    const { page } = await openPage(app);
    await withScripts(page);
    for (const theme of ['draft', 'night', 'board', 'goldenrod', 'bluepages']) {
      for (const layout of ['rail', 'toolbar']) {
        await page.evaluate((view) => localStorage.setItem('fennel.view', JSON.stringify(view)), {
          theme,
          mode: 'classic',
          layout,
        });
        await page.reload();
        await page.locator('.recent-card').first().waitFor();
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(shots, `home-${theme}-${layout}.png`) });
        assert.equal(await overflow(page), 0, `${theme}/${layout} spills sideways`);
      }
    }
    await page.getByRole('button', { name: 'View' }).click();
    await page.screenshot({ path: join(shots, 'view-menu.png') });
    await page.keyboard.press('Escape');
    await page.locator('.recent-card', { hasText: 'Naalaikku' }).locator('.card-open').click();
    await page.locator('.screen.editor').waitFor();
    await page.screenshot({ path: join(shots, 'editor-route.png') });
    await page.close();
  });

  it('a 390-pixel-wide screen, light and dark', async () => {
    const { page } = await openPage(app, { viewport: { width: 390, height: 844 } });
    await withScripts(page);
    for (const theme of ['draft', 'board']) {
      await page.evaluate((view) => localStorage.setItem('fennel.view', JSON.stringify(view)), {
        theme,
        mode: 'classic',
        layout: 'rail',
      });
      await page.reload();
      await page.locator('.recent-card').first().waitFor();
      await page.screenshot({ path: join(shots, `phone-${theme}.png`), fullPage: true });
      assert.equal(await overflow(page), 0, `${theme} spills sideways on a phone`);
      const rail = await page.getByRole('navigation').boundingBox();
      assert.ok(rail.width <= 390 && rail.y === 0, 'the rail is a strip across the top');
    }
    await page.getByRole('button', { name: 'View' }).click();
    const sheet = await page.getByRole('menu').boundingBox();
    assert.ok(sheet.y + sheet.height >= 843 && sheet.height <= 844 * 0.72 + 1, 'a bottom sheet');
    await page.screenshot({ path: join(shots, 'phone-view-menu.png') });
    await page.close();
  });
});
