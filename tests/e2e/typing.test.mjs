// Typing Malayalam, Tamil, Hindi, Kannada and Telugu with Latin letters as a writer does: the
// rail button and the View menu choose the mode, words turn into script as they end, undo
// brings the Latin back, and the mode outlives a reload and reaches the pad. Also the Format menu's Language items and the
// language that letters typed with the writer's own keyboard give an element.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { library, openPage, startApp, stored } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

async function newScript(page) {
  await page.getByRole('button', { name: 'New script', exact: true }).first().click();
  await page.locator('.screen.editor .editor-host .ProseMirror').waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('.editor-host'));
}

/** Text and language of every element of the script editor (or of the pad). */
const elements = (page, host = '.editor-host') =>
  page.locator(`${host} .ProseMirror .el`).evaluateAll((els) =>
    els.map((el) => {
      // Scene numbers and page marks are widgets beside the text, not part of it.
      const copy = el.cloneNode(true);
      copy.querySelectorAll('[contenteditable="false"]').forEach((widget) => widget.remove());
      return [copy.textContent, el.getAttribute('lang')];
    }),
  );

const modeButton = (page) => page.getByRole('navigation').locator('button[data-item="input-mode"]');
const modeLabel = (page) => modeButton(page).locator('.rail-label').innerText();

async function menu(page, title, ...path) {
  await page.getByRole('menubar').getByRole('menuitem', { name: title, exact: true }).click();
  for (const name of path) {
    await page
      .getByRole('menu')
      .last()
      .locator('.menu-entry', { hasText: name })
      .filter({ has: page.locator('.menu-label', { hasText: new RegExp(`^${name}$`) }) })
      .click();
  }
}

describe('transliteration input', () => {
  it('types Malayalam and Tamil from Latin letters, keeps the mode, and undoes to Latin', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    const button = modeButton(page);
    assert.equal(await modeLabel(page), 'Latin');
    assert.equal(await button.getAttribute('aria-pressed'), 'false');
    assert.equal(
      await button.getAttribute('title'),
      'Typing: Letters stay as typed. Click to change. \\word keeps a word Latin',
    );

    await button.click();
    assert.equal(await modeLabel(page), 'മലയാളം');
    assert.equal(await button.getAttribute('aria-pressed'), 'true');
    assert.equal(
      await button.getAttribute('title'),
      'Typing: Manglish → Malayalam (Mozhi). Click to change. \\word keeps a word Latin',
    );
    assert.equal(await stored(page, 'fennel.input'), 'ml');

    await page.locator('.editor-host .ProseMirror').focus();
    await page.keyboard.type('amma varum. \\Ravi');
    await page.keyboard.press('Enter');
    assert.deepEqual(await elements(page), [
      ['അമ്മ വരും. Ravi', 'ml'],
      ['', 'ml'],
    ]);
    // The conversion at Enter and the split are one step; the one at "." goes with what
    // was typed after it.
    await page.keyboard.press('Control+z');
    assert.deepEqual(await elements(page), [['അമ്മ വരും. \\Ravi', 'ml']]);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await elements(page), [['അമ്മ varum', 'ml']]);
    // A word left without an ending stays Latin; moving away does not convert it.
    await page.keyboard.press('Home');
    await page.keyboard.press('End');
    assert.deepEqual(await elements(page), [['അമ്മ varum', 'ml']]);
    await page.keyboard.type('!');
    assert.deepEqual(await elements(page), [['അമ്മ വരും!', 'ml']]);

    // The stored mode comes back after a reload, and the pad types with it too.
    await page.waitForTimeout(700);
    // The address names the script, so the reload reopens it.
    await page.reload();
    await page.locator('.screen.editor .editor-host .ProseMirror').waitFor();
    assert.equal(await modeLabel(page), 'മലയാളം');
    await page.getByRole('navigation').getByRole('button', { name: 'Pad', exact: true }).click();
    await page.locator('.pad-editor-host .ProseMirror').waitFor();
    await page.waitForFunction(() => document.activeElement?.closest('.pad-editor-host'));
    await page.keyboard.type('nanni ');
    assert.deepEqual(await elements(page, '.pad-editor-host'), [['നന്നി ', 'ml']]);
    // Changing the mode while the pad is open reaches the pad.
    await menu(page, 'View', 'Type தமிழ்');
    assert.equal(await modeLabel(page), 'தமிழ்');
    await page.keyboard.type('nandri');
    await page.keyboard.press('Tab');
    assert.deepEqual(await elements(page, '.pad-editor-host'), [['നന്നി நன்றி', 'ml']]);
    await page.getByRole('button', { name: 'Close pad' }).click();
    await page.locator('.pad-editor-host').waitFor({ state: 'detached' });

    // Tamil in an element with no language gives it `ta`; a backslash word stays Latin.
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('vaNakkam, ingE \\Chennai');
    await page.keyboard.press('Enter');
    const list = await elements(page);
    assert.deepEqual(list.at(-2), ['வணக்கம், இங்கே Chennai', 'ml']);

    await menu(page, 'View', 'Type Latin');
    assert.equal(await modeButton(page).getAttribute('aria-pressed'), 'false');
    await page.keyboard.type('amma ');
    assert.deepEqual((await elements(page)).at(-1), ['amma ', 'ml']);
    assert.deepEqual(problems, []);
  });

  it('types Hindi, Kannada and Telugu dialogue in ITRANS, and undoes to Latin', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    const button = modeButton(page);
    // The rail cycles through every mode; three clicks from Latin reach Hindi.
    for (const label of ['മലയാളം', 'தமிழ்', 'हिन्दी']) {
      await button.click();
      assert.equal(await modeLabel(page), label);
    }
    assert.equal(
      await button.getAttribute('title'),
      'Typing: ITRANS → Hindi. Click to change. \\word keeps a word Latin',
    );
    assert.equal(await stored(page, 'fennel.input'), 'hi');

    const kb = page.keyboard;
    await page.locator('.editor-host .ProseMirror').focus();
    await kb.type('\\INT. \\DHABA');
    await kb.press('Enter');
    await kb.press('Tab'); // action → character
    await kb.type('\\RAVI');
    await kb.press('Enter');
    await kb.type('kyaa haal hai? kal aa_oge?');
    assert.deepEqual(await elements(page), [
      ['INT. DHABA', null],
      ['RAVI', null],
      ['क्या हाल है? कल आओगे?', 'hi'],
    ]);
    // The last conversion and its question mark are one step.
    await kb.press('Control+z');
    assert.deepEqual((await elements(page)).at(-1), ['क्या हाल है? कल aa_oge', 'hi']);
    await kb.type('?');

    // New elements inherit Hindi; one without a language takes the mode's.
    await kb.press('Enter');
    await kb.type('\\MEENA');
    await kb.press('Enter');
    await menu(page, 'Format', 'Language', 'Unset');
    await menu(page, 'View', 'Type ಕನ್ನಡ');
    assert.equal(await modeLabel(page), 'ಕನ್ನಡ');
    await kb.type('namaskaara, hEge iddIra?');
    assert.deepEqual((await elements(page)).at(-1), ['ನಮಸ್ಕಾರ, ಹೇಗೆ ಇದ್ದೀರ?', 'kn']);

    await kb.press('Enter');
    await kb.type('\\RAVI');
    await kb.press('Enter');
    await menu(page, 'Format', 'Language', 'Unset');
    await menu(page, 'View', 'Type తెలుగు');
    await menu(page, 'View', 'Type native digits');
    assert.equal(await stored(page, 'fennel.input.digits'), 'on');
    await kb.type('baagunnaaraa? 12 namaskaaram');
    await kb.press('Enter');
    const list = await elements(page);
    assert.deepEqual(list.at(-2), ['బాగున్నారా? ౧౨ నమస్కారమ్', 'te']);
    assert.equal(list.length, 8);
    // Enter's conversion and its new cue go together.
    await kb.press('Control+z');
    assert.deepEqual(await elements(page), [
      ['INT. DHABA', null],
      ['RAVI', null],
      ['क्या हाल है? कल आओगे?', 'hi'],
      ['MEENA', 'hi'],
      ['ನಮಸ್ಕಾರ, ಹೇಗೆ ಇದ್ದೀರ?', 'kn'],
      ['RAVI', 'kn'],
      ['బాగున్నారా? ౧౨ namaskaaram', 'te'],
    ]);
    assert.equal(await stored(page, 'fennel.input'), 'te');
    await button.click();
    assert.equal(await modeLabel(page), 'Latin');
    assert.deepEqual(problems, []);
  });

  it('converts into an element without a language and sets it to the mode', async () => {
    const { page, problems } = await openPage(app, { storage: { 'fennel.input': 'ta' } });
    await newScript(page);
    assert.equal(await modeLabel(page), 'தமிழ்');
    await page.keyboard.type('\\INT. ');
    assert.deepEqual(await elements(page), [['INT. ', null]]);
    await page.keyboard.type('room12 vaNakkam');
    await page.keyboard.press('Tab');
    assert.deepEqual(await elements(page), [['INT. room12 வணக்கம்', 'ta']]);
    assert.deepEqual(problems, []);
  });
});

describe('element languages', () => {
  it('sets languages from the Format menu and from letters typed in a script', async () => {
    const { page, problems } = await openPage(app, { storage: { 'fennel.input': 'bogus' } });
    await newScript(page);
    assert.equal(await modeLabel(page), 'Latin');
    await page.keyboard.type('INT. HOUSE');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Ravi walks in.');
    await page.keyboard.press('Enter');
    await page.keyboard.type('RAVI');

    // Every element the selection touches, as one undo step.
    await page.keyboard.press('Control+a');
    await menu(page, 'Format', 'Language', 'Hindi');
    assert.deepEqual(
      (await elements(page)).map(([, lang]) => lang),
      ['hi', 'hi', 'hi'],
    );
    await page.keyboard.press('Control+z');
    assert.deepEqual(
      (await elements(page)).map(([, lang]) => lang),
      [null, null, null],
    );

    // Letters of a script give an element without a language that script's language.
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.insertText('വരൂ');
    assert.deepEqual((await elements(page)).at(-1), ['വരൂ', 'ml']);
    const cases = [
      ['நில்', 'ta'],
      ['नमस्ते', 'hi'],
      ['ನಮಸ್ಕಾರ', 'kn'],
      ['నమస్కారం', 'te'],
    ];
    for (const [text, lang] of cases) {
      await page.keyboard.press('Enter');
      await menu(page, 'Format', 'Language', 'Unset');
      await page.keyboard.insertText(text);
      assert.deepEqual((await elements(page)).at(-1), [text, lang]);
    }
    // Text an input method composes takes the same way, in the composed text's undo step.
    await page.keyboard.press('Enter');
    await menu(page, 'Format', 'Language', 'Unset');
    await page.keyboard.type('x');
    await page.waitForTimeout(600);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'வ', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: 'வணக்கம்' });
    await page.waitForFunction(() => document.querySelector('.ProseMirror .el:last-child[lang]'));
    assert.deepEqual((await elements(page)).at(-1), ['xவணக்கம்', 'ta']);
    await page.waitForTimeout(600);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Control+z');
    assert.deepEqual((await elements(page)).at(-1), ['xவணக்கம்', 'ta']);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await elements(page)).at(-1), ['x', null]);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');

    // One with a language keeps it, and the menu marks it.
    await page.keyboard.press('Enter');
    await menu(page, 'Format', 'Language', 'English');
    await page.keyboard.insertText('வா');
    assert.deepEqual((await elements(page)).at(-1), ['வா', 'en']);
    await page.getByRole('menubar').getByRole('menuitem', { name: 'Format', exact: true }).click();
    await page.getByRole('menu').locator('.menu-entry', { hasText: 'Language' }).hover();
    const checked = page.getByRole('menu', { name: 'Language' }).locator('[aria-checked="true"]');
    assert.equal(await checked.innerText(), '✓\nEnglish');
    await page.keyboard.press('Escape');

    await page.waitForTimeout(700);
    // The browser keeps the other tests' scripts too; this one was saved last.
    const [entry] = (await library(page)).sort((a, b) => b.savedAt.localeCompare(a.savedAt));
    const record = JSON.parse(await stored(page, `fennel.docs.${entry.id}`));
    assert.deepEqual(
      record.script.map((el) => el.lang ?? null),
      [null, null, null, 'ml', 'ta', 'hi', 'kn', 'te', 'en'],
    );
    assert.deepEqual(problems, []);
  });
});
