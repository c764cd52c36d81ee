// The editor screen's frame as a writer meets it: the outline puts a chosen scene at the top
// of the pane, side panels leave the page's lines alone, Ctrl+S and Ctrl+P do what a writer
// means in the browser and in the desktop host, and the title page sheet's note.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  fakeDesktopBridge,
  library,
  openFountain,
  openPage,
  startApp,
  stored,
} from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const kScenes = 200;

function featureScript() {
  const lines = [];
  for (let n = 1; n <= kScenes; n++) {
    lines.push(
      `INT. ROOM ${n} - DAY`,
      '',
      `Action in scene ${n}, long enough to wrap. `.repeat(3),
      '',
    );
    lines.push(`SPEAKER${n % 7}`, `Line ${n}.`, '');
  }
  return lines.join('\n');
}

const railButton = (page, name) =>
  page.getByRole('navigation').getByRole('button', { name, exact: true });

/** Whether the page's own handling kept the browser from acting on the last key press. */
function watchDefaults(page) {
  return page.evaluate(() => {
    window.__prevented = [];
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey && event.key !== 'Control')
        window.__prevented.push(`${event.key}:${event.defaultPrevented}`);
    });
  });
}

describe('editor screen frame', () => {
  it('lands a scene chosen in the outline near the top of the script pane', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'feature.fountain', featureScript());
    const host = page.locator('.editor-host');
    for (const n of [11, 51, 151, 190]) {
      await page
        .locator('.outline-scene')
        .nth(n - 1)
        .click();
      // Scrolling settles within a frame or two; wait for it rather than a fixed time.
      await page
        .waitForFunction(
          (index) => {
            const area = document.querySelector('.editor-host').getBoundingClientRect();
            const block = document.querySelectorAll('.ProseMirror > .el')[index];
            const top = block.getBoundingClientRect().top - area.top;
            return top >= 0 && top < area.height * 0.2;
          },
          (n - 1) * 4,
          { timeout: 2000 },
        )
        .catch(() => undefined);
      const place = await page.evaluate(
        (index) => {
          const area = document.querySelector('.editor-host').getBoundingClientRect();
          const block = document.querySelectorAll('.ProseMirror > .el')[index];
          const top = block.getBoundingClientRect().top - area.top;
          return { top, height: area.height };
        },
        (n - 1) * 4,
      );
      assert.ok(place.top >= 0, `scene ${n} is above the pane (${place.top})`);
      assert.ok(
        place.top < place.height * 0.2,
        `scene ${n} lands at ${place.top} of ${place.height}`,
      );
      // The cursor went with it (the block's text after its scene number mark).
      const block = await page.evaluate(
        () => window.getSelection().anchorNode?.parentElement?.closest('.el')?.textContent,
      );
      assert.ok(block?.endsWith(`INT. ROOM ${n} - DAY`), block);
    }
    assert.ok(await host.evaluate((el) => el.scrollTop > 0));
    assert.deepEqual(problems, []);
  });

  it('keeps the page’s lines when a side panel opens, at any window width', async () => {
    for (const viewport of [
      { width: 1600, height: 900 },
      { width: 1280, height: 860 },
      { width: 800, height: 900 },
    ]) {
      const { page, problems } = await openPage(app, { viewport });
      await openFountain(page, 'feature.fountain', featureScript());
      const measure = () =>
        page.evaluate(() => {
          const pageBox = document.querySelector('.script-page');
          const action = document.querySelectorAll('.ProseMirror > .el')[1];
          const host = document.querySelector('.editor-host');
          return {
            width: pageBox.getBoundingClientRect().width,
            action: action.getBoundingClientRect().height,
            reach:
              host.scrollWidth >=
              pageBox.getBoundingClientRect().right -
                host.getBoundingClientRect().left +
                host.scrollLeft,
          };
        });
      const alone = await measure();
      for (const panel of ['History', 'Analysis']) {
        await railButton(page, panel).click();
        await page.getByRole('complementary', { name: panel }).waitFor();
        const beside = await measure();
        assert.deepEqual(beside, alone, `${panel} at ${viewport.width} px`);
        await railButton(page, panel).click();
      }
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

  for (const desktop of [false, true]) {
    it(`saves at once with Ctrl+S and exports a PDF with Ctrl+P (${desktop ? 'desktop host' : 'browser'})`, async () => {
      if (desktop) await app.browser.addInitScript(fakeDesktopBridge);
      const { page, problems } = await openPage(app);
      await page.getByRole('button', { name: 'New script', exact: true }).first().click();
      await page.locator('.screen.editor .ProseMirror').waitFor();
      await page.waitForFunction(() => document.activeElement?.closest('.editor-host'));
      if (desktop) assert.equal(await page.evaluate(() => Boolean(window.__FENNEL_SHELL__)), true);
      await watchDefaults(page);
      const [{ id }] = await library(page);

      await page.keyboard.type('INT. KITCHEN - NIGHT');
      await page.keyboard.press('Control+s');
      // Written at once, well inside the 400 ms the save after typing waits.
      const record = JSON.parse(await stored(page, `fennel.docs.${id}`));
      assert.equal(record.script[0].text, 'INT. KITCHEN - NIGHT');
      // The status line says so on its next render.
      await page.waitForFunction(
        () =>
          document.querySelector('[data-status="saved"]')?.textContent?.trim() ===
          'Saved device just now',
        null,
        { timeout: 2000 },
      );

      await page.keyboard.press('Control+p');
      const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
      await dialog.waitFor();
      assert.equal(await dialog.locator('input[value="pdf"]').isChecked(), true);
      assert.deepEqual(await page.evaluate(() => window.__prevented), ['s:true', 'p:true']);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await page.waitForFunction(
        () => !document.querySelector('[data-status="saved"]').textContent.includes('just now'),
      );
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  it('ends the title page note at “Goes out with every export.”', async () => {
    const { page } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    await railButton(page, 'Title page').click();
    const sheet = page.getByRole('region', { name: 'Title page' });
    await sheet.waitFor();
    assert.equal(
      (await sheet.locator('.sheet-note').innerText()).trim(),
      'Title page. Goes out with every export.',
    );
    await page.close();
  });
});
