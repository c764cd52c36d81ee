// The editor screen for a writer on the keyboard alone, and as assistive technology reads it:
// ways out of the script, the focus handed back after commands, the address carrying the open
// script, and no serious accessibility fault on the main screens.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { newScript, openFountain, openPage, startApp, until } from './harness.mjs';

// Evaluated rather than added as a script tag: the page's content policy allows no inline script.
const axeSource = readFileSync(
  createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
  'utf8',
);

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** The serious and critical faults axe finds on the page as it stands. */
async function axeFaults(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 3),
    }));
  });
  return found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

const focusedIn = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (el?.closest('.editor-host .ProseMirror')) return 'script';
    if (el?.closest('.screen.editor > .rail')) return 'rail';
    if (el?.closest('.menu-bar')) return 'menu bar';
    if (el?.closest('.find-bar')) return 'find bar';
    if (el?.closest('.outline')) return 'outline';
    if (el?.closest('.element-bar')) return 'element bar';
    if (el?.closest('.pad-sheet')) return 'pad';
    if (el?.closest('.panel')) return 'panel';
    return el?.tagName ?? 'nothing';
  });

const kScript = `Title: Kettle

INT. KITCHEN - NIGHT

Rain on the window.

ANNA
It's late.

EXT. GARDEN - DAY

The kettle sings.
`;

describe('keyboard and assistive technology', () => {
  it('axe finds no serious fault on home, the editor and the open View menu', async () => {
    const { page, problems } = await openPage(app);
    assert.deepEqual(await axeFaults(page), [], 'home');
    await openFountain(page, 'kettle.fountain', kScript);
    await page.waitForTimeout(500);
    assert.deepEqual(await axeFaults(page), [], 'editor');
    assert.equal(await page.getByRole('main').count(), 1);
    assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), 'Kettle');
    await page.getByRole('navigation').getByRole('button', { name: 'View' }).click();
    await page.getByRole('menu', { name: 'Theme and mode' }).waitFor();
    assert.deepEqual(await axeFaults(page), [], 'View menu');
    assert.deepEqual(problems, []);
  });
});

/** The caret's element index and offset in the script. */
const caret = (page) =>
  page.evaluate(() => {
    const sel = getSelection();
    const block = sel.anchorNode?.parentElement?.closest('.el');
    const blocks = [...document.querySelectorAll('.editor-host .ProseMirror > .el')];
    return { index: blocks.indexOf(block), text: block?.textContent };
  });

describe('the keyboard alone', () => {
  it('leaves the script with Esc then Tab, and F6 goes round the regions', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'kettle.fountain', kScript);
    const first = page.locator('.editor-host .ProseMirror > .el').first();
    await first.click();
    // Tab inside the script keeps its element meaning.
    await page.keyboard.press('End');
    await page.keyboard.press('Tab');
    await until(async () => (await first.getAttribute('class')).includes('el-action'), 'Tab');
    await page.keyboard.press('Shift+Tab');
    await until(
      async () => (await first.getAttribute('class')).includes('el-scene_heading'),
      'back',
    );
    for (const [keys, landsIn] of [
      [['Escape', 'Tab'], 'element bar'],
      [['Escape', 'Shift+Tab'], 'outline'],
    ]) {
      await first.click();
      for (const key of keys) await page.keyboard.press(key);
      assert.equal(await focusedIn(page), landsIn, keys.join(' '));
      assert.match(await first.getAttribute('class'), /el-scene_heading/, 'the type stays');
    }
    // F6 forwards and Shift+F6 back, with Analysis open.
    await page.getByRole('navigation').getByRole('button', { name: 'Analysis' }).click();
    await first.click();
    const round = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('F6');
      round.push(await focusedIn(page));
    }
    assert.deepEqual(round, ['panel', 'rail', 'menu bar', 'script']);
    await page.keyboard.press('Shift+F6');
    assert.equal(await focusedIn(page), 'menu bar');
    assert.match(
      await page.getByRole('toolbar', { name: 'Element type' }).getAttribute('title'),
      /Esc then Tab leaves the script; F6 moves/,
    );
    assert.deepEqual(problems, []);
  });

  it('hands the focus back to the script after a command, caret where it was', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'kettle.fountain', kScript);
    const rail = page.getByRole('navigation');
    const menu = async (title, item) => {
      await page.getByRole('menubar').getByRole('menuitem', { name: title }).click();
      await page.getByRole('menu', { name: title }).getByText(item, { exact: true }).click();
    };
    const rows = [
      ['input mode on the rail', () => rail.locator('[data-item="input-mode"]').click()],
      ['input mode in the View menu', () => menu('View', 'Type Latin')],
      [
        'element type on the bar',
        () => page.locator('.element-button[data-type="action"]').click(),
      ],
      ['element type in the menu', () => menu('Format', 'Action')],
      [
        'find closed on the rail',
        async () => {
          await rail.getByRole('button', { name: 'Find' }).click();
          await page
            .getByRole('searchbox', { name: 'Find' })
            .or(page.getByLabel('Find', { exact: true }))
            .fill('rain');
          await rail.getByRole('button', { name: 'Find' }).click();
        },
      ],
      [
        'title page sheet closed',
        async () => {
          await rail.locator('[data-item="title-page"]').click();
          await page.getByRole('button', { name: /Close/ }).first().click();
        },
      ],
      [
        'rename cancelled',
        async () => {
          await rail.getByRole('button', { name: 'Analysis' }).click();
          await page.getByRole('button', { name: 'ANNA', exact: true }).click();
          await page
            .getByRole('dialog', { name: 'Rename character' })
            .getByRole('button', { name: 'Cancel' })
            .click();
        },
      ],
    ];
    // The rename row leaves Analysis open, so it comes last.
    for (const [name, command] of rows) {
      const line = page.locator('.editor-host .ProseMirror > .el').nth(1);
      await line.click();
      await page.keyboard.press('End');
      const before = await caret(page);
      await command();
      await until(async () => (await focusedIn(page)) === 'script', `focus after ${name}`);
      assert.equal((await caret(page)).index, before.index, name);
      // What is typed next lands in the script.
      await page.keyboard.type('Z');
      await until(async () => (await line.textContent()).endsWith('Z'), `typing after ${name}`);
      await page.keyboard.press('Backspace');
    }
    assert.deepEqual(problems, []);
  });
});

describe('the address', () => {
  it('carries the open script through reload, Back and Forward; a missing one goes home', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'kettle.fountain', kScript);
    const first = new URL(page.url()).hash;
    assert.match(first, /^#\/script\/[0-9a-f-]{36}$/);
    await page.reload();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    assert.equal(await page.getByLabel('Script title').inputValue(), 'Kettle');
    await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
    await newScript(page);
    const second = new URL(page.url()).hash;
    assert.notEqual(second, first);
    await page.goBack(); // home
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    await page.goBack(); // the first script
    await until(
      async () =>
        (await page
          .getByLabel('Script title')
          .inputValue()
          .catch(() => '')) === 'Kettle',
      'Back',
    );
    await page.goForward();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    await page.goForward();
    await until(
      async () =>
        new URL(page.url()).hash === second &&
        (await page
          .getByLabel('Script title')
          .inputValue()
          .catch(() => '')) === 'untitled',
      'Forward',
    );
    await page.goto(`${app.base}/#/script/00000000-0000-4000-8000-000000000000`);
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    assert.equal(new URL(page.url()).hash, '');
    assert.deepEqual(problems, []);
  });
});
