// A long script is laid out only around what the writer sees. These tests make sure that the
// blocks left out of layout cost the writer nothing: the page keeps its height, and typing
// after every kind of jump — scrolling, the document's ends, select-all, the outline — lands
// where the writer put the cursor.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { library, openPage, savedRecord, startApp, openFountain } from './harness.mjs';

const kScenes = 150; // four elements each: well past the length that is laid out whole

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

function longScript({ actionRepeats = 3 } = {}) {
  const lines = [];
  for (let n = 1; n <= kScenes; n++) {
    lines.push(
      `INT. ROOM ${n} - DAY`,
      '',
      `Action in scene ${n}, long enough to wrap `.repeat(actionRepeats),
      '',
    );
    lines.push(`SPEAKER${n % 7}`, `Line ${n}.`, '');
  }
  return lines.join('\n');
}

async function openLong(options) {
  const opened = await openPage(app);
  const { page } = opened;
  await openFountain(page, 'long.fountain', longScript(options));
  await page.waitForFunction(() => document.activeElement?.classList.contains('ProseMirror'));
  // A long script is drawn in slices after its first page; the status line says so until done.
  await page.waitForFunction(() => !document.querySelector('[data-status="opening"]'));
  const [{ id }] = await library(page);
  return { ...opened, id };
}

const host = (page) => page.locator('.editor-host');
const hiddenBlocks = (page) =>
  page.evaluate(
    () =>
      [...document.querySelectorAll('.ProseMirror > .el')].filter(
        (block) => getComputedStyle(block).display === 'none',
      ).length,
  );

/** The texts of the library record once it holds what the editor shows. */
const savedTexts = async (page, id) => (await savedRecord(page, id)).script.map((e) => e.text);

/** Waits until the window has followed a scroll. */
const settle = (page) =>
  page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );

/** The page is as tall with the window as when every block is laid out. */
async function assertWholeHeight(page) {
  const windowed = await host(page).evaluate((el) => el.scrollHeight);
  const whole = await page.evaluate(() => {
    const rules = [...document.querySelectorAll('style')].filter((s) =>
      s.textContent.includes('data-render-window'),
    );
    const saved = rules.map((s) => s.textContent);
    rules.forEach((s) => (s.textContent = ''));
    const height = document.querySelector('.editor-host').scrollHeight;
    rules.forEach((s, i) => (s.textContent = saved[i]));
    return height;
  });
  assert.ok(
    Math.abs(windowed - whole) <= whole * 0.01,
    `height with the window ${windowed}, laid out whole ${whole}`,
  );
}

describe('a long script', () => {
  it('lays out only part of the page but keeps its height', async () => {
    const { page, problems } = await openLong();
    await settle(page);
    const total = await page.locator('.ProseMirror > .el').count();
    assert.equal(total, kScenes * 4);
    const hidden = await hiddenBlocks(page);
    assert.ok(hidden > total / 2, `${hidden} of ${total} blocks left out of layout`);

    await assertWholeHeight(page);
    // A phone's width wraps every line anew; the room left for hidden blocks follows.
    await page.setViewportSize({ width: 390, height: 800 });
    await settle(page);
    await settle(page);
    await assertWholeHeight(page);
    await page.setViewportSize({ width: 1280, height: 860 });
    await settle(page);

    // Once scrolling stops, the window stops changing. The engine's page marks, which give
    // their blocks a line more or less, have come by then.
    await page.waitForSelector('.page-mark:not(.page-mark-estimate)', { state: 'attached' });
    await settle(page);
    await host(page).evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await settle(page);
    const changes = await page.evaluate(
      () =>
        new Promise((done) => {
          const rules = [...document.querySelectorAll('style')].find((s) =>
            s.textContent.includes('data-render-window'),
          );
          let count = 0;
          const observer = new MutationObserver(() => count++);
          observer.observe(rules, { childList: true, characterData: true, subtree: true });
          setTimeout(() => (observer.disconnect(), done(count)), 500);
        }),
    );
    assert.equal(changes, 0);

    // Scrolling to the end brings the last blocks into layout, and a click there types there.
    await host(page).evaluate((el) => (el.scrollTop = el.scrollHeight));
    await settle(page);
    const last = page.locator('.ProseMirror > .el').last();
    assert.notEqual(await last.evaluate((el) => getComputedStyle(el).display), 'none');
    await last.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' END');
    const texts = await savedTexts(page, (await library(page))[0].id);
    assert.equal(texts.at(-1), `Line ${kScenes}. END`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('types where the cursor went after the ends, select-all and the outline', async () => {
    const { page, id, problems } = await openLong();
    const kb = page.keyboard;

    await kb.press('Control+End');
    await kb.type('!');
    await kb.press('Control+Home');
    await kb.type('>');
    let texts = await savedTexts(page, id);
    assert.equal(texts[0], '>INT. ROOM 1 - DAY');
    assert.equal(texts.at(-1), `Line ${kScenes}.!`);
    assert.equal(texts.length, kScenes * 4);

    // The outline jumps to a scene far down; typing lands at the start of its heading.
    await page
      .locator('.outline-scene')
      .nth(kScenes - 10)
      .click();
    await kb.type('#');
    texts = await savedTexts(page, id);
    assert.equal(texts[(kScenes - 10) * 4], `#INT. ROOM ${kScenes - 9} - DAY`);

    // Undo reaches back across the jump.
    await kb.press('Control+z');
    texts = await savedTexts(page, id);
    assert.equal(texts[(kScenes - 10) * 4], `INT. ROOM ${kScenes - 9} - DAY`);

    // Select-all spans blocks outside the window; typing replaces all of it.
    await page.locator('.ProseMirror').focus();
    await kb.press('Control+a');
    await kb.type('fresh start');
    texts = await savedTexts(page, id);
    assert.deepEqual(texts, ['fresh start']);
    assert.equal(await hiddenBlocks(page), 0);
    assert.deepEqual(problems, []);
    await page.close();
  });
  it('comes back to its margins on the first scroll after a jump', async () => {
    // Tall scenes, so that the blocks kept around a jump reach several screens each way.
    const { page, problems } = await openLong({ actionRepeats: 12 });
    await page
      .locator('.outline-scene')
      .nth(kScenes - 30)
      .click();
    await page.keyboard.type('#');
    await settle(page);
    await host(page).evaluate((el) => (el.scrollTop += 1));
    await settle(page);
    const reach = await host(page).evaluate((area) => {
      const box = area.getBoundingClientRect();
      const shown = [...document.querySelectorAll('.ProseMirror > .el')]
        .filter((block) => getComputedStyle(block).display !== 'none')
        .map((block) => block.getBoundingClientRect());
      return {
        above: (box.top - shown[0].top) / box.height,
        below: (shown.at(-1).bottom - box.bottom) / box.height,
      };
    });
    // Fitted to the scroll position, the window reaches a screen and a half each way (and one
    // block more); the blocks kept around the jump reached more than three.
    assert.ok(reach.above < 2 && reach.below < 2, `laid out ${JSON.stringify(reach)} screens`);
    assert.deepEqual(problems, []);
    await page.close();
  });
  it('highlights the find matches wherever the page is laid out', async () => {
    const { page, problems } = await openLong();
    await page.keyboard.press('Control+f');
    await page.getByRole('textbox', { name: 'Find', exact: true }).fill('Line');
    const count = page.locator('.find-bar .find-count');
    await page.waitForFunction(
      (all) => document.querySelector('.find-bar .find-count')?.textContent?.endsWith(`of ${all}`),
      kScenes,
    );
    const lastSpeech = page.locator('.ProseMirror > .el-dialogue').last();
    // Only the blocks laid out carry highlights; the rest get theirs when the page reaches them.
    assert.equal(await lastSpeech.locator('.find-hit').count(), 0);
    assert.ok((await page.locator('.find-hit').count()) < kScenes / 2);
    // The first press selects the first match; back from it wraps round to the last one, at
    // the far end of the script.
    const field = page.getByRole('textbox', { name: 'Find', exact: true });
    await field.press('Shift+Enter');
    await field.press('Shift+Enter');
    await page
      .waitForFunction(
        (all) =>
          document.querySelector('.find-bar .find-count')?.textContent === `${all} of ${all}`,
        kScenes,
        { timeout: 3000 },
      )
      .catch(() => {});
    assert.equal(await count.innerText(), `${kScenes} of ${kScenes}`);
    assert.equal(await lastSpeech.locator('.find-current').innerText(), 'Line');
    // Stepping from the find bar brings the match into view, though the page has no focus.
    const shownInArea = await lastSpeech.locator('.find-current').evaluate((hit) => {
      const box = hit.getBoundingClientRect();
      const area = hit.closest('.editor-host').getBoundingClientRect();
      return box.top >= area.top && box.bottom <= area.bottom;
    });
    assert.ok(shownInArea, 'the last match is scrolled into view');
    // A scroll back to the top draws the highlights there again.
    await host(page).evaluate((el) => (el.scrollTop = 0));
    await settle(page);
    await settle(page);
    const first = page.locator('.ProseMirror > .el-dialogue').first().locator('.find-hit');
    assert.equal(await first.innerText(), 'Line');
    assert.ok(await first.isVisible());
    assert.deepEqual(problems, []);
    await page.close();
  });
});
