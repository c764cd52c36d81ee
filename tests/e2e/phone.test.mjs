// A writer on a 390 × 844 touch screen: every control of the top bar and the status line in
// reach, the editor ready to type after "New script", the outline shown over the page, and a
// whole scene written with the element bar and the suggestion strip, then exported, with the
// View menu at hand.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { library, openPage, startApp, stored } from './harness.mjs';

const kPhone = { width: 390, height: 844 };

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

async function openPhone() {
  const opened = await openPage(app, { viewport: kPhone });
  const cdp = await opened.page.context().newCDPSession(opened.page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  return opened;
}

/** Controls whose box does not lie wholly on the screen. */
const offScreen = (page, selector) =>
  page.evaluate(
    ({ selector, width, height }) =>
      [...document.querySelectorAll(selector)]
        .filter((el) => getComputedStyle(el).display !== 'none')
        .filter((el) => {
          const box = el.getBoundingClientRect();
          return box.left < 0 || box.right > width || box.top < 0 || box.bottom > height;
        })
        .map((el) => el.textContent.trim()),
    { selector, ...kPhone },
  );

describe('on a phone', () => {
  it('writes, retypes, exports and reaches the View menu', async () => {
    const { page, problems } = await openPhone();
    assert.equal(await page.evaluate(() => navigator.maxTouchPoints > 0), true);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    await page.waitForFunction(() => document.activeElement?.closest('.editor-host'));

    assert.deepEqual(await offScreen(page, '.screen.editor .rail .rail-item'), []);
    assert.deepEqual(await offScreen(page, '.status-line .status-item'), []);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), kPhone.width);

    // The strip offers heading starts; taking one begins the heading.
    const strip = page.getByRole('group', { name: 'Suggestions' });
    await strip
      .getByRole('button', { name: /^INT\./ })
      .first()
      .click();
    await page.keyboard.type('BUS STOP - NIGHT');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Rain hammers the shelter.');
    await page.keyboard.press('Enter');
    const bar = page.getByRole('toolbar', { name: 'Element type' });
    await bar.getByRole('button', { name: 'Character', exact: true }).click();
    await page.keyboard.type('RAVI');
    await page.keyboard.press('Enter');
    await page.keyboard.type('It is late.');
    await page.keyboard.press('Enter');
    await bar.getByRole('button', { name: 'Transition', exact: true }).click();
    await page.keyboard.type('CUT TO:');

    await page.waitForTimeout(700);
    const [{ id }] = await library(page);
    const record = JSON.parse(await stored(page, `fennel.docs.${id}`));
    assert.deepEqual(
      record.script.map((e) => [e.type, e.text]),
      [
        ['scene_heading', 'INT. BUS STOP - NIGHT'],
        ['action', 'Rain hammers the shelter.'],
        ['character', 'RAVI'],
        ['dialogue', 'It is late.'],
        ['transition', 'CUT TO:'],
      ],
    );

    // The outline lies over the page and goes once a scene is chosen.
    const rail = page.getByRole('navigation');
    await rail.getByRole('button', { name: 'Outline', exact: true }).click();
    const outline = page.getByRole('complementary', { name: 'Scenes' });
    await outline.waitFor();
    assert.deepEqual(await offScreen(page, '.outline'), []);
    await outline.getByRole('button', { name: /BUS STOP/ }).click();
    await outline.waitFor({ state: 'detached' });

    await rail.getByRole('button', { name: 'Export', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    await dialog.waitFor();
    assert.equal(await dialog.locator('input[value="pdf"]').isChecked(), true);
    assert.deepEqual(await offScreen(page, '.export-dialog button'), []);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });

    await rail.getByRole('button', { name: 'View', exact: true }).click();
    const menu = page.locator('.view-menu');
    await menu.waitFor();
    assert.deepEqual(await offScreen(page, '.view-menu'), []);
    assert.deepEqual(problems, []);
  });
});
