// Typing a screenplay as a writer does — keyboard only — and checking what the library keeps
// once the 400 ms save has run; page marks and the status line before and after the layout
// engine; and screenshots of the editor screen in each mode and frame.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { library, openPage, repo, startApp, stored, openFountain, until } from './harness.mjs';

const shots = join(repo, 'build/screens');
const fennel = process.env.FENNEL_BIN ?? join(repo, 'build/bin/fennel');
let app;
before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** Opens a new script from the home screen; answers its library id. */
async function newScript(page) {
  await page.getByRole('button', { name: 'New script', exact: true }).first().click();
  await page.locator('.screen.editor .ProseMirror').waitFor();
  await page.waitForFunction(() => document.activeElement?.classList.contains('ProseMirror'));
  const entries = await library(page);
  assert.equal(entries.length, 1);
  return entries[0].id;
}

const record = async (page, id) => JSON.parse(await stored(page, `fennel.docs.${id}`));

/** The stored script after the save that follows the last change. */
async function savedScript(page, id) {
  await page.waitForTimeout(700);
  return (await record(page, id)).script.map(({ type, text, lang, dual }) => {
    const element = { type, text };
    if (lang) element.lang = lang;
    if (dual) element.dual = true;
    return element;
  });
}

const blocks = (page) =>
  page.locator('.ProseMirror .el').evaluateAll((els) =>
    els.map((el) => ({
      type: el.dataset.element,
      // The side a block is drawn on, checked against the layout the style sheet gives it.
      cls:
        el.querySelector(':scope > .dual-side')?.classList[1] ??
        (getComputedStyle(el).float === 'left' ? 'floating without a side' : ''),
      float: getComputedStyle(el).float,
    })),
  );

/** Pastes through a real paste event carrying the given clipboard forms. */
async function paste(page, data) {
  await page.evaluate((forms) => {
    const transfer = new DataTransfer();
    for (const [kind, value] of Object.entries(forms)) transfer.setData(kind, value);
    const event = new ClipboardEvent('paste', {
      clipboardData: transfer,
      bubbles: true,
      cancelable: true,
    });
    document.querySelector('.ProseMirror').dispatchEvent(event);
  }, data);
}

/** What a copy in the page's editor puts on the clipboard. */
async function copy(page) {
  return page.evaluate(() => {
    const transfer = new DataTransfer();
    const event = new ClipboardEvent('copy', {
      clipboardData: transfer,
      bubbles: true,
      cancelable: true,
    });
    document.querySelector('.ProseMirror').dispatchEvent(event);
    return {
      'text/html': transfer.getData('text/html'),
      'text/plain': transfer.getData('text/plain'),
    };
  });
}

const status = (page, item) => page.locator(`.status-line [data-status="${item}"]`).innerText();

describe('typing a screenplay', () => {
  it('flows from element to element with Enter, Tab and the shortcuts', async () => {
    const { page, problems } = await openPage(app);
    const id = await newScript(page);
    const kb = page.keyboard;
    await kb.type('int. tea stall - day');
    await kb.press('Enter');
    await kb.type('Steam rises.');
    await kb.press('Enter');
    await kb.press('Tab'); // action → character
    await kb.type('ravi');
    await kb.press('Enter');
    await kb.type('Six rupees.');
    await kb.press('Enter');
    await kb.type('mani');
    await kb.press('Enter');
    await kb.press('Shift+Tab'); // dialogue → parenthetical
    await kb.type('smiling');
    await kb.press('Enter');
    await kb.type('Ten.');
    await kb.press('Control+Shift+D'); // MANI answers beside RAVI
    await kb.press('Enter');
    await kb.press('Control+6'); // character → transition
    await kb.type('cut to:');
    await kb.press('Enter');
    await kb.type('ext. road');
    await kb.press('Enter');
    await kb.press('Control+Alt+7');
    await kb.type('la la');
    // Changes close together join one undo step; a writer's pauses separate them.
    await page.waitForTimeout(600);
    await kb.press('Enter');
    await page.waitForTimeout(600);
    await kb.press('Tab'); // lyric → action

    assert.deepEqual(
      (await blocks(page)).map((b) => b.cls),
      ['', '', 'dual-left', 'dual-left', 'dual-right', 'dual-right', 'dual-right', '', '', '', ''],
    );
    assert.deepEqual(
      (await blocks(page)).map((b) => b.float),
      ['none', 'none', 'left', 'left', 'none', 'none', 'none', 'none', 'none', 'none', 'none'],
    );
    // Capitals are shown, not stored.
    assert.equal(await page.locator('.el-character').first().innerText(), 'RAVI');

    // Undo in steps: the last Tab, then the empty element Enter made.
    await kb.press('Control+z');
    assert.equal((await blocks(page)).at(-1).type, 'lyric');
    await kb.press('Control+z');
    assert.equal((await blocks(page)).length, 10);
    await kb.press('Control+Shift+Z');
    assert.equal((await blocks(page)).length, 11);

    // Backspace at the start of the empty last element removes it.
    await kb.press('Backspace');
    assert.deepEqual(await savedScript(page, id), [
      { type: 'scene_heading', text: 'int. tea stall - day' },
      { type: 'action', text: 'Steam rises.' },
      { type: 'character', text: 'ravi' },
      { type: 'dialogue', text: 'Six rupees.' },
      { type: 'character', text: 'mani', dual: true },
      { type: 'parenthetical', text: 'smiling' },
      { type: 'dialogue', text: 'Ten.' },
      { type: 'transition', text: 'cut to:' },
      { type: 'scene_heading', text: 'ext. road' },
      { type: 'lyric', text: 'la la' },
    ]);
    assert.equal(await status(page, 'counts'), '2 scenes · 10 elements');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('joins at element edges without changing the surviving type', async () => {
    const { page } = await openPage(app);
    const id = await newScript(page);
    const kb = page.keyboard;
    await kb.press('Control+3');
    await kb.press('Enter'); // empty cue, then a dialogue
    await kb.type('Hello there.');
    await kb.press('Home');
    await kb.press('Backspace'); // removes the empty cue; the dialogue stays
    await kb.press('End');
    await kb.press('Enter');
    await kb.press('Control+2');
    await kb.type('after');
    await kb.press('Home');
    await kb.press('Backspace'); // joins "after" onto the dialogue
    await kb.press('Enter'); // a character, then Delete at the end of the dialogue above
    await kb.press('ArrowUp');
    await kb.press('End');
    await kb.press('Delete');
    assert.deepEqual(await savedScript(page, id), [
      { type: 'dialogue', text: 'Hello there.after' },
    ]);
    await page.close();
  });

  it('pastes plain lines as elements and blocks from another window with their marks', async () => {
    const { page } = await openPage(app);
    const id = await newScript(page);
    await page.keyboard.press('Control+5');
    await paste(page, { 'text/plain': 'First line of talk.\nSecond line of talk.' });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+1');
    await paste(page, { 'text/plain': 'INT. HOUSE - NIGHT\n\nMEERA\nWho is it?\n' });
    await paste(page, { 'text/plain': ' one line' });

    // A second window with a dual pair: copy the pair, paste it here.
    // (Opening it starts from an empty store; this window saves again on its next change.)
    const other = (await openPage(app)).page;
    await other.getByRole('button', { name: 'New script', exact: true }).first().click();
    await other.locator('.screen.editor .ProseMirror').waitFor();
    for (const [key, text] of [
      ['Control+3', 'a'],
      ['Enter', 'line a'],
      ['Enter', 'b'],
      ['Enter', 'line b'],
    ]) {
      await other.keyboard.press(key);
      await other.keyboard.type(text);
    }
    await other.keyboard.press('Control+Shift+D');
    await other.keyboard.press('Control+a');
    const clip = await copy(other);
    await other.close();

    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await paste(page, clip);
    assert.deepEqual(await savedScript(page, id), [
      { type: 'dialogue', text: 'First line of talk.' },
      { type: 'dialogue', text: 'Second line of talk.' },
      { type: 'scene_heading', text: 'INT. HOUSE - NIGHT' },
      { type: 'character', text: 'MEERA' },
      { type: 'dialogue', text: 'Who is it? one line' },
      { type: 'character', text: 'a' },
      { type: 'dialogue', text: 'line a' },
      { type: 'character', text: 'b', dual: true },
      { type: 'dialogue', text: 'line b' },
    ]);
    const ids = JSON.parse(
      await stored(page, `fennel.docs.${(await library(page))[0].id}`),
    ).script.map((e) => e.id);
    assert.equal(new Set(ids).size, ids.length);
    await page.close();
  });
});

describe('pages', () => {
  it('shows the estimate first, then the engine pages, with marks to match', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    assert.equal(await status(page, 'pages'), '≈ 1 page');
    const scene = (n) =>
      `INT. ROOM ${n} - DAY\n\n${'The long morning goes on and nothing happens at all. '.repeat(6)}\n\nRAVI\nNot yet.\n\n`;
    await paste(page, {
      'text/plain': Array.from({ length: 30 }, (_, i) => scene(i + 1)).join(''),
    });
    // Within the 400 ms before the engine, the marks are estimates.
    const first = await page.locator('.page-mark-label').first().innerText();
    assert.match(first, /^(≈ )?page 2$/);
    await page.locator('.page-mark-label', { hasText: /^page 2$/ }).waitFor();
    const pages = await status(page, 'pages');
    assert.match(pages, /^\d+ pages$/);
    const marks = await page.locator('.page-mark-label').allInnerTexts();
    assert.equal(marks.length, Number.parseInt(pages) - 1);
    assert.deepEqual(
      marks,
      marks.map((_, i) => `page ${i + 2}`),
    );
    assert.equal(await status(page, 'minutes'), `≈ ${Number.parseInt(pages)} min`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('page marks against the PDF layout', () => {
  it('stand before the elements that begin each page of the native layout', async () => {
    const text = Array.from(
      { length: 25 },
      (_, i) =>
        `INT. ROOM ${i + 1} - DAY\n\n${'Dust in the light, and nobody speaks for a while. '.repeat(4 + (i % 5))}\n\n` +
        `RAVI\n(quietly)\n${'We wait. '.repeat(1 + (i % 7))}\n\nMEERA ^\nNo.\n\n`,
    ).join('');
    const dir = mkdtempSync(join(tmpdir(), 'fennel-marks-'));
    const file = join(dir, 'marks.fountain');
    writeFileSync(file, text);
    const native = execFileSync(fennel, ['layout', file], { encoding: 'utf8' });
    rmSync(dir, { recursive: true, force: true });
    const starts = [...native.matchAll(/^page (\d+): begins with element (\d+)$/gm)]
      .map(([, page, element]) => ({ page: Number(page), element: Number(element) }))
      .filter(({ page }) => page > 1);
    assert.ok(starts.length >= 3);

    const { page, problems } = await openPage(app);
    await openFountain(page, 'marks.fountain', text);
    await page.locator('.page-mark-label', { hasText: /^page 2$/ }).waitFor();
    const marks = await page.locator('.ProseMirror').evaluate((root) => {
      const found = [];
      let index = 0;
      for (const block of root.children) {
        const mark = block.querySelector(':scope > .page-mark');
        if (mark)
          found.push({ page: Number(mark.textContent.replace('page ', '')), element: index });
        index++;
      }
      return found;
    });
    assert.deepEqual(marks, starts);
    assert.equal(await status(page, 'pages'), `${starts.length + 1} pages`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the editor screen', () => {
  it('looks like a screenplay page in each mode and frame, and on a phone', async () => {
    const { page } = await openPage(app);
    await page.locator('.sample-card').first().click();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    for (const [mode, layout] of [
      ['classic', 'rail'],
      ['classic', 'toolbar'],
      ['minimal', 'rail'],
      ['zen', 'rail'],
    ]) {
      await page.evaluate((view) => localStorage.setItem('fennel.view', JSON.stringify(view)), {
        theme: 'draft',
        mode,
        layout,
      });
      // A fresh start at home: a reload would reopen the script the address names.
      await page.goto(app.base + '/');
      await page.locator('.recent-card').first().click();
      await page.locator('.screen.editor .ProseMirror').waitFor();
      await page.evaluate(() => document.fonts.ready);
      await page.waitForTimeout(600);
      await page.screenshot({ path: join(shots, `editor-${mode}-${layout}.png`) });
      assert.equal(await page.locator('.status-line').isVisible(), mode === 'classic');
      await page
        .getByRole('navigation')
        .getByRole('button', { name: 'Scripts' })
        .click()
        .catch(() => {});
      if (mode === 'zen') await page.keyboard.press('Escape');
    }
    await page.setViewportSize({ width: 390, height: 844 });
    await page.goto(app.base + '/');
    await page.locator('.recent-card').first().click();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(shots, 'editor-phone.png') });
    assert.equal(
      await page.evaluate(
        () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
      ),
      0,
    );
    await page.close();
  });

  it('menu bar labels follow the platform, and Format acts on the current element', async () => {
    const { page } = await openPage(app);
    await newScript(page);
    await page.getByRole('menuitem', { name: 'Format' }).click();
    const sceneItem = page.getByRole('menuitemcheckbox', { name: /Scene Heading/ });
    assert.equal(await sceneItem.locator('.menu-shortcut').innerText(), 'Ctrl+Alt+1');
    assert.equal(await sceneItem.getAttribute('aria-checked'), 'true');
    const dual = page.getByRole('menuitemcheckbox', { name: /Dual dialogue/ });
    assert.equal(await dual.getAttribute('aria-disabled'), 'true');
    assert.equal(await dual.locator('.menu-shortcut').innerText(), 'Shift+Ctrl+D');
    await page.getByRole('menuitemcheckbox', { name: /Character/ }).click();
    assert.equal(await status(page, 'element'), 'Element Character');
    await page.keyboard.type('x'); // the editor has the focus back
    assert.equal(await page.locator('.el-character').innerText(), 'X');
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent('fennel:shell', {
          detail: { type: 'menu:set-element', payload: { type: 'lyric' } },
        }),
      ),
    );
    assert.equal(await status(page, 'element'), 'Element Lyric');
    await page.locator('.script-title-field').fill('  ');
    await page.waitForFunction(() => document.title === 'fennel');
    await page.locator('.script-title-field').fill('Tomorrow');
    await page.waitForFunction(() => document.title === 'Tomorrow — fennel');
    await page.close();
  });

  it('outline, source drawer, typewriter scrolling and Escape in a menu', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    const kb = page.keyboard;
    await kb.type('int. first');
    for (let i = 0; i < 25; i++) await kb.press('Enter');
    await kb.press('Control+1');
    await kb.type('ext. second');

    // The outline lists both scenes; choosing one moves the cursor there.
    const scenes = page.getByRole('complementary', { name: 'Scenes' }).getByRole('button');
    const listed = () => scenes.allInnerTexts().then((texts) => texts.join('|'));
    await until(
      async () => (await listed()) === '1\nint. first|2\next. second',
      'both scenes in the outline',
    );
    await scenes.first().click();
    assert.equal(await status(page, 'element'), 'Element Scene Heading');
    await kb.type('X');
    assert.equal(await page.locator('.el-scene_heading').first().innerText(), 'XINT. FIRST');

    await page.getByRole('button', { name: 'Fountain' }).click();
    await until(
      async () =>
        /^\.Xint\. first[\s\S]*"version": 1/.test(await page.locator('.source-text').innerText()),
      'the typed X in the source drawer',
    );

    // Typewriter scrolling keeps the caret line in the middle of the scrolling area.
    await page.getByRole('menuitem', { name: 'Format' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Typewriter scrolling' }).click();
    await page.locator('.el-scene_heading').last().click(); // the rail button had the focus
    await kb.press('End');
    await kb.type(' !');
    const offset = await page.evaluate(() => {
      const host = document.querySelector('.editor-host').getBoundingClientRect();
      const caret = getSelection().getRangeAt(0).getBoundingClientRect();
      return (caret.top + caret.bottom) / 2 - (host.top + host.bottom) / 2;
    });
    assert.ok(Math.abs(offset) < 20, `caret is ${offset}px from the middle`);

    // In zen, Escape in an open menu closes the menu and stays in zen.
    await page.getByRole('menuitem', { name: 'View' }).click();
    await page.getByRole('menuitemcheckbox', { name: /Zen/ }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), 'zen');
    await page.evaluate(() => {
      document.documentElement.dataset.mode = 'classic'; // menus show only outside zen
    });
    await page.getByRole('menuitem', { name: 'Edit' }).click();
    await kb.press('Escape');
    assert.equal(await page.getByRole('menu').count(), 0);
    assert.equal(await page.locator('.leave-zen').count(), 1, 'the Escape also left zen');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
