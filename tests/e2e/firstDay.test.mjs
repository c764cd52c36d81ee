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
    await page.evaluate(() => {
      const seen = (window.statusSeen = []);
      const line = document.querySelector('.status-progress');
      new MutationObserver(() => seen.push(line.textContent)).observe(line, {
        subtree: true,
        childList: true,
        characterData: true,
      });
    });
    release();
    const saved = await download;
    const seen = await page.evaluate(() => window.statusSeen);
    assert.ok(
      seen.some((text) => /^Making the PDF: laying out page \d+/.test(text)),
      `the pages laid out shown: ${seen.join(' | ')}`,
    );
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

describe('on a phone, 390 × 844 with touch', () => {
  it('reaches every control, opens the outline as a sheet and shows the element bar scrolls', async () => {
    const { page, problems } = await openPage(app, { viewport: { width: 390, height: 844 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    const onScreen = (locator) =>
      locator.evaluate((el) => {
        const box = el.getBoundingClientRect();
        return (
          box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight
        );
      });
    const homeRail = page.getByRole('navigation');
    for (const name of ['Scripts', 'New script', 'Open .fountain', 'View']) {
      assert.equal(await onScreen(homeRail.getByRole('button', { name })), true, name);
    }

    await openFountain(page, 'monsoon.fountain', script(3));
    await rail(page).getByRole('button', { name: 'Outline' }).click();
    const outline = page.getByRole('complementary', { name: 'Scenes' });
    const sheet = await outline.boundingBox();
    const host = await page.locator('.editor-host').boundingBox();
    assert.equal(Math.round(sheet.width), 390, 'the outline covers the page');
    assert.ok(sheet.height >= host.height - 1);
    await outline.getByRole('button').nth(2).click();
    await until(async () => (await outline.count()) === 0, 'folded after a choice');

    const bar = page.getByRole('toolbar', { name: 'Element type' });
    const faded = () =>
      bar.evaluate((el) => ({ more: el.dataset.more, mask: getComputedStyle(el).maskImage }));
    const start = await faded();
    assert.equal(start.more, 'end');
    assert.notEqual(start.mask, 'none');
    await bar.evaluate((el) => el.scrollTo({ left: el.scrollWidth }));
    await until(async () => (await faded()).more === 'start', 'the fade moves to the start');
    assert.equal(await onScreen(bar.getByRole('button', { name: 'Dual' })), true);
    assert.deepEqual(problems, []);
  });
});

describe('the title page sheet', () => {
  it('opens at its top and shows every line of its fields', async () => {
    const { page, problems } = await openPage(app, { viewport: { width: 1280, height: 800 } });
    await openFountain(
      page,
      'monsoon.fountain',
      [
        'Title: Monsoon',
        'Copyright: (c) 2026 Anna Varghese and the Kochi Film Collective',
        'Notes:',
        '    First line of notes',
        '    Second line of notes',
        '    Third line of notes',
        '',
        'INT. ROOM - DAY',
        '',
      ].join('\n'),
    );
    await rail(page).locator('[data-item="title-page"]').click();
    const region = page.getByRole('region', { name: 'Title page' });
    await region.waitFor();
    await page.waitForTimeout(400);
    const close = await page.getByRole('button', { name: 'Close title page' }).boundingBox();
    assert.ok(close.y >= 0 && close.y + close.height <= 800, 'the close button in view');
    for (const name of ['Copyright', 'Notes', 'Contact', 'Draft date']) {
      const field = region.getByRole('textbox', { name, exact: true });
      const hidden = await field.evaluate((el) => ({
        down: el.scrollHeight - el.clientHeight,
        across: el.scrollWidth - el.clientWidth,
      }));
      assert.deepEqual(hidden, { down: 0, across: 0 }, `${name} shows all its text`);
    }
    // Still one line: Enter adds no break to the copyright.
    const copyright = region.getByRole('textbox', { name: 'Copyright' });
    await copyright.press('End');
    await copyright.press('Enter');
    assert.doesNotMatch(await copyright.inputValue(), /\n/);
    assert.deepEqual(problems, []);
  });
});

describe('Analysis', () => {
  it('labels what each number counts, and the rename dialog says why its count differs', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(
      page,
      'monsoon.fountain',
      ['INT. ROOM - DAY', '', 'ANNA', 'One.', '(beat)', 'Two.', '', 'RAVI', 'Three.', ''].join(
        '\n',
      ),
    );
    await rail(page).getByRole('button', { name: 'Analysis' }).click();
    const who = page.getByRole('region', { name: 'Who speaks' });
    assert.match(
      await who.textContent(),
      /Speeches each, and their share of all the dialogue's words/,
    );
    const anna = who.locator('[data-row="speaker"]').first();
    assert.equal(await anna.getByLabel('2 speeches').textContent(), '2');
    assert.equal(
      await anna.getByText('67%').getAttribute('title'),
      "Share of all the dialogue's words",
    );
    await who.getByRole('button', { name: 'ANNA' }).click();
    const dialog = page.getByRole('dialog', { name: 'Rename character' });
    assert.match(await dialog.textContent(), /1 character cue will change\./);
    assert.match(
      await dialog.textContent(),
      /Analysis lists 2 speeches: .*one cue can lead several/,
    );
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await who.getByRole('button', { name: 'RAVI' }).click();
    assert.doesNotMatch(await dialog.textContent(), /Analysis lists/);
    assert.deepEqual(problems, []);
  });
});

/** WCAG contrast of two colours as the browser computed them ("rgb(…)" or "color(srgb …)"). */
function contrast(a, b) {
  const channels = (text) => {
    const numbers = text.match(/[\d.]+/g).map(Number);
    return text.startsWith('color(')
      ? numbers.slice(0, 3)
      : numbers.slice(0, 3).map((n) => n / 255);
  };
  const luminance = (text) => {
    const [r, g, b] = channels(text).map((c) =>
      c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4,
    );
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe('small faults', () => {
  it('find, suggestions, the element bar, the Recent card and Ctrl+S', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(
      page,
      'monsoon.fountain',
      ['INT. ROOM - DAY', '', 'Rain, rain and rain.', '', '@Anna', 'Hello.', ''].join('\n'),
    );
    const lines = page.locator('.editor-host .ProseMirror > .el');

    // Find: after "All" and an undo, the matches have a current one again.
    await page.keyboard.press('Control+f');
    const bar = page.getByRole('search', { name: 'Find and replace' });
    await bar.getByLabel('Find', { exact: true }).fill('rain');
    const count = bar.locator('.find-count');
    await until(async () => (await count.textContent()) === '1 of 3', 'three matches');
    const hit = await page
      .locator('.find-hit:not(.find-current)')
      .first()
      .evaluate((el) => {
        const ground = getComputedStyle(el.closest('.script-page')).backgroundColor;
        const paint = document.createElement('canvas').getContext('2d');
        const over = (span) => {
          paint.fillStyle = ground;
          paint.fillRect(0, 0, 1, 1);
          paint.fillStyle = getComputedStyle(span).backgroundColor;
          paint.fillRect(0, 0, 1, 1);
          const [r, g, b] = paint.getImageData(0, 0, 1, 1).data;
          return `rgb(${r}, ${g}, ${b})`;
        };
        return { other: over(el), current: over(document.querySelector('.find-current')) };
      });
    assert.ok(
      contrast(hit.other, hit.current) >= 3,
      `current match contrast ${JSON.stringify(hit)}`,
    );
    await bar.getByLabel('Replace with').fill('snow');
    await bar.getByRole('button', { name: 'All' }).click();
    await until(async () => (await count.textContent()) === 'No matches', 'none left');
    await page.getByRole('menubar').getByRole('menuitem', { name: 'Edit' }).click();
    await page.getByRole('menu', { name: 'Edit' }).getByText('Undo', { exact: true }).click();
    await until(async () => (await count.textContent()) === '1 of 3', `count after undo`);
    assert.equal(await page.locator('.find-current').count(), 1);
    await bar.getByRole('button', { name: 'Close find' }).click();

    // Suggestions: Escape hides the list until the text changes; names show in capitals.
    await lines.last().click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter'); // a cue after dialogue
    await page.keyboard.type('a');
    const list = page.getByRole('listbox', { name: 'Suggestions' });
    await list.waitFor();
    assert.deepEqual(await list.locator('.suggestion-label').allInnerTexts(), ['ANNA']);
    await page.keyboard.press('Escape');
    await until(async () => (await list.count()) === 0, 'hidden by Escape');
    await page.keyboard.type('n');
    await page.keyboard.press('Backspace');
    await list.waitFor();

    // The Dual tooltip names the keys as the element bar gives them outside macOS.
    assert.match(
      await page.getByRole('button', { name: 'Dual' }).getAttribute('title'),
      /\(Ctrl\+Shift\+D\)$/,
    );

    // Ctrl+S says so in the status line.
    const saved = page.locator('[data-status="saved"]');
    await page.keyboard.press('Control+s');
    await until(async () => /just now/.test(await saved.textContent()), 'a saved confirmation');

    // The Recent card gives the length the status line gives, for a script where the
    // estimate from line counts and the engine's pages differ.
    await openFountain(page, 'long.fountain', script(40));
    const minutes = page.locator('[data-status="minutes"]');
    const pages = page.locator('[data-status="pages"]');
    await until(
      async () => /^Laid out by the engine/.test(await pages.getAttribute('title')),
      'the engine',
    );
    const shown = (await minutes.textContent()).replace(/\s/g, '');
    await rail(page).getByRole('button', { name: 'Scripts' }).click();
    const card = page.locator('.recent-card').first();
    const meta = (await card.locator('.card-meta').textContent()).replace(/\s/g, '');
    assert.ok(meta.endsWith(shown), `${meta} on the card, ${shown} in the editor`);
    assert.deepEqual(problems, []);
  });
});
