// The writer's tools at the page: completions while typing headings and cues, the element
// bar, find and replace across the script and the pad, and undo and redo that never take
// more than the element being typed.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { library, newScript, openFountain, openPage, startApp, stored, until } from './harness.mjs';

/** The bar redraws after the writer's input; reads `locator` once it shows `expected`. */
async function settled(locator, expected) {
  for (let attempt = 0; attempt < 60; attempt++) {
    const text = await locator.innerText();
    if (expected instanceof RegExp ? expected.test(text) : text === expected) return text;
    await new Promise((wake) => setTimeout(wake, 50));
  }
  return locator.innerText();
}

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** The stored text of each element (the page shows capitals; widgets are not text). */
const texts = (page) =>
  page.locator('.editor-host .ProseMirror .el').evaluateAll((els) =>
    els.map((el) => {
      const copy = el.cloneNode(true);
      copy.querySelectorAll('[contenteditable="false"]').forEach((widget) => widget.remove());
      return copy.textContent;
    }),
  );
const lastText = async (page) => (await texts(page)).at(-1);
const types = (page) =>
  page
    .locator('.editor-host .ProseMirror .el')
    .evaluateAll((els) => els.map((el) => el.dataset.element));
const popup = (page) => page.getByRole('listbox', { name: 'Suggestions' });
/** The labels on offer, the armed one (which Enter takes) followed by " ↵". */
const options = (page) =>
  popup(page)
    .getByRole('option')
    .evaluateAll((els) =>
      els.map(
        (el) =>
          el.querySelector('.suggestion-label').textContent +
          (el.querySelector('.suggestion-enter') ? ' ↵' : ''),
      ),
    );
describe('suggestions', () => {
  it('builds a heading from a letter, a place and a time, and offers spoken names', async () => {
    const { page, problems } = await openPage(app);
    await newScript(page);
    const kb = page.keyboard;
    // An empty heading lists the prefixes, nothing highlighted, and Enter is the editor's.
    assert.deepEqual(await options(page), ['INT.', 'EXT.', 'INT./EXT.']);
    assert.equal(await popup(page).locator('[aria-selected="true"]').count(), 0);
    await kb.type('int. tea stall – day');
    await kb.press('Enter');
    await kb.type('Steam.');
    await kb.press('Enter');
    await kb.press('Tab');
    await kb.type('Ravi (V.O.)');
    await kb.press('Enter');
    await kb.type('Six rupees.');
    await kb.press('Enter');
    await kb.type('mani');
    await kb.press('Enter');
    await kb.type('Ten.');
    await kb.press('Enter');
    // A name already spoken is offered in a new cue, in capitals as it prints, and taken with Enter.
    await kb.type('r');
    assert.deepEqual(await options(page), ['RAVI ↵']);
    await kb.press('Enter');
    assert.equal(await lastText(page), 'Ravi');
    await kb.press('Enter');
    assert.equal((await types(page)).at(-1), 'dialogue');
    await kb.type('Go.');
    await kb.press('Enter');
    await kb.press('Control+Alt+1');

    // "i" → "INT. " → the place with the script's separator → a time.
    await kb.type('i');
    assert.deepEqual(await options(page), ['INT. ↵', 'INT./EXT.']);
    await kb.press('Enter');
    assert.equal(await lastText(page), 'INT. ');
    assert.deepEqual(await options(page), ['tea stall ↵']);
    await kb.press('Tab');
    assert.equal(await lastText(page), 'INT. tea stall – ');
    assert.equal((await options(page))[0], 'day ↵');
    await kb.type('n');
    assert.deepEqual(await options(page), ['NIGHT ↵']);
    await kb.press('Enter');
    assert.equal(await lastText(page), 'INT. tea stall – NIGHT');
    // A full known name does not arm the list; the arrow does; Escape hides it until typing.
    await kb.press('Enter');
    await kb.press('Tab');
    await kb.type('ma');
    assert.deepEqual(await options(page), ['MANI ↵']);
    await kb.press('Escape');
    assert.equal(await popup(page).count(), 0);
    await kb.type('n');
    assert.deepEqual(await options(page), ['MANI ↵']);
    await kb.type('i');
    assert.equal(await popup(page).count(), 0);
    await kb.press('Enter');
    assert.equal((await types(page)).at(-1), 'dialogue');
    // A click takes a completion and leaves the focus in the editor.
    await kb.press('Enter');
    await kb.type('ra');
    await popup(page).getByRole('option', { name: 'Ravi' }).click();
    await kb.type('!');
    assert.equal(await lastText(page), 'Ravi!');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('shows the strip instead of the pop-up on a touch screen', async () => {
    const context = app.browser;
    const page = (await openPage(app)).page;
    await page.close();
    const touch = await context.newPage();
    await touch.addInitScript(() =>
      Object.defineProperty(navigator, 'maxTouchPoints', { get: () => 5 }),
    );
    await touch.goto(app.base + '/');
    await touch.getByRole('button', { name: 'New script', exact: true }).first().click();
    await touch.locator('.editor-host .ProseMirror').click();
    const strip = touch.getByRole('group', { name: 'Suggestions' });
    assert.deepEqual(await strip.getByRole('button').allInnerTexts(), [
      'INT.',
      'EXT.',
      'INT./EXT.',
    ]);
    assert.equal(await popup(touch).count(), 0);
    await strip.getByRole('button', { name: 'EXT.', exact: true }).click();
    assert.equal(await lastText(touch), 'EXT. ');
    await touch.close();
  });
});

describe('element bar', () => {
  it('shows and sets the type and dual dialogue of the current element', async () => {
    const { page, problems } = await openPage(app);
    const id = await newScript(page);
    const bar = page.getByRole('toolbar', { name: 'Element type' });
    const button = (name) => bar.getByRole('button', { name, exact: true });
    const pressed = async () =>
      bar.locator('[aria-pressed="true"]').evaluateAll((els) => els.map((el) => el.textContent));
    assert.deepEqual(await pressed(), ['1Scene Heading']);
    assert.equal(await button('Scene Heading').getAttribute('title'), 'Scene Heading — Ctrl+Alt+1');
    assert.equal(await button('Scene Heading').getAttribute('aria-keyshortcuts'), 'Control+Alt+1');
    const dual = bar.getByRole('button', { name: /Dual/ });
    assert.equal(
      await dual.getAttribute('title'),
      'Dual dialogue — two speeches side by side (Ctrl+Shift+D)',
    );
    assert.equal(await dual.isDisabled(), true);

    await button('Character').click();
    await page.keyboard.type('anna');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Hi.');
    await page.keyboard.press('Enter');
    await page.keyboard.type('ben');
    assert.deepEqual(await pressed(), ['3Character']);
    await dual.click();
    // The bar shows the script's list, which the screen redraws a frame after the change.
    await until(async () => (await dual.getAttribute('aria-pressed')) === 'true', 'Dual pressed');
    await page.keyboard.press('Enter');
    await button('Parenthetical').click();
    await page.keyboard.type('softly');
    const speech = ['4Parenthetical', '^Dual'];
    await until(async () => String(await pressed()) === String(speech), 'the speech shown');
    await button('Lyric').click();
    await page.waitForTimeout(700);
    const saved = JSON.parse(await stored(page, `fennel.docs.${id}`)).script;
    assert.deepEqual(
      saved.map(({ type, text, dual }) => (dual ? [type, text, dual] : [type, text])),
      [
        ['character', 'anna'],
        ['dialogue', 'Hi.'],
        ['character', 'ben', true],
        ['lyric', 'softly'],
      ],
    );
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('find and replace', () => {
  const script = [
    'INT. TEA STALL - DAY',
    '',
    'Ravi waits. Ravichandran does not.',
    '',
    'RAVI',
    'രവി വന്നു. രവ!',
    '',
    'MEERA',
    'Ravi, sit.',
    '',
  ].join('\n');

  it('counts and steps through matches, whole words by Unicode classes', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'tea.fountain', script);
    await page.locator('.editor-host .ProseMirror').click();
    await page.keyboard.press('Control+f');
    const bar = page.getByRole('search', { name: 'Find and replace' });
    const find = bar.getByRole('textbox', { name: 'Find', exact: true });
    // The field takes the focus once the bar has been drawn.
    await page
      .waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Find')
      .catch(() => {});
    assert.equal(
      await page.evaluate(() => document.activeElement?.getAttribute('aria-label')),
      'Find',
    );
    const count = bar.locator('.find-count');
    assert.equal(await settled(count, ''), '');
    await find.fill('Ravi');
    assert.match(await settled(count, /^[1-4] of 4$/), /^[1-4] of 4$/);
    assert.equal(await page.locator('.find-hit').count(), 4);
    await bar.getByRole('checkbox', { name: 'Whole word' }).check();
    // "Ravichandran" is skipped.
    assert.match(await settled(count, /^[1-3] of 3$/), /^[1-3] of 3$/);
    await find.fill('ravi');
    await find.press('Enter');
    const current = await count.innerText();
    await find.press('Enter');
    assert.notEqual(await count.innerText(), current);
    await find.press('Shift+Enter');
    assert.equal(await count.innerText(), current);
    await bar.getByRole('checkbox', { name: 'Match case' }).check();
    assert.equal(await settled(count, 'No matches'), 'No matches');
    // A Malayalam vowel sign ends no word: രവ matches only before the "!".
    await bar.getByRole('checkbox', { name: 'Match case' }).uncheck();
    await find.fill('രവ');
    assert.equal(await settled(count, '1 of 1'), '1 of 1');
    assert.equal(await settled(page.locator('.find-current'), 'രവ'), 'രവ');
    await bar.getByRole('checkbox', { name: 'Whole word' }).uncheck();
    assert.equal(await settled(count, '1 of 2'), '1 of 2');

    // Escape in zen closes the bar only, and the highlights go with it.
    await page.getByRole('navigation').getByRole('button', { name: 'Zen' }).click();
    await page.keyboard.press('Control+f');
    await find.press('Escape');
    assert.equal(await bar.count(), 0);
    await page
      .waitForFunction(() => document.querySelector('.find-hit') === null, null, { timeout: 3000 })
      .catch(() => {});
    assert.equal(await page.locator('.find-hit').count(), 0);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), 'zen');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('replaces one at a time, and everywhere in the script and the closed pad', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'tea.fountain', script);
    const id = (await library(page))[0].id;
    // Something in the pad, then the pad closed again.
    const rail = (name) => page.getByRole('navigation').getByRole('button', { name, exact: true });
    await rail('Pad').click();
    await page.locator('.pad-editor-host .ProseMirror').click();
    await page.keyboard.type('Ravi needs a bigger scene.');
    await rail('Pad').click();
    await page.locator('.pad-editor-host').waitFor({ state: 'detached' });

    await rail('Find').click();
    const bar = page.getByRole('search', { name: 'Find and replace' });
    await bar.getByRole('textbox', { name: 'Find', exact: true }).fill('Ravi');
    await bar.getByRole('checkbox', { name: 'Whole word' }).check();
    const replace = bar.getByRole('textbox', { name: 'Replace with' });
    await replace.fill('Kumar');
    // The first press selects, the second replaces and moves on.
    await replace.press('Enter');
    assert.equal(await settled(bar.locator('.find-count'), '1 of 3'), '1 of 3');
    await replace.press('Enter');
    assert.equal(await settled(bar.locator('.find-count'), '1 of 2'), '1 of 2');
    assert.match((await texts(page))[1], /^Kumar waits/);

    const all = bar.getByRole('button', { name: 'All', exact: true });
    await all.click();
    assert.equal(
      await bar.locator('.find-message').innerText(),
      'Replaced 2 in the script and 1 in the pad. Undo takes it back.',
    );
    assert.equal(await settled(bar.locator('.find-count'), 'No matches'), 'No matches');
    assert.equal(await all.isDisabled(), false);
    await all.click();
    assert.equal(
      await settled(bar.locator('.find-message'), 'Nothing to replace.'),
      'Nothing to replace.',
    );
    await page.waitForTimeout(700);
    const saved = JSON.parse(await stored(page, `fennel.docs.${id}`));
    assert.deepEqual(
      saved.pad.map((e) => e.text),
      ['Kumar needs a bigger scene.'],
    );
    assert.deepEqual(
      saved.script.map((e) => e.text),
      [
        'INT. TEA STALL - DAY',
        'Kumar waits. Ravichandran does not.',
        'Kumar',
        'രവി വന്നു. രവ!',
        'MEERA',
        'Kumar, sit.',
      ],
    );
    // Undo in the script takes back the script's part only.
    await page.getByRole('button', { name: 'Close find' }).click();
    await page.waitForFunction(() => document.activeElement?.closest('.editor-host'));
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(700);
    const undone = JSON.parse(await stored(page, `fennel.docs.${id}`));
    assert.equal(undone.script[5].text, 'Ravi, sit.');
    assert.equal(undone.script[1].text, 'Kumar waits. Ravichandran does not.');
    assert.deepEqual(
      undone.pad.map((e) => e.text),
      ['Kumar needs a bigger scene.'],
    );
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('undo and redo', () => {
  it('takes back only the element being typed, however steady the typing', async () => {
    const { page } = await openPage(app);
    await newScript(page);
    const kb = page.keyboard;
    await kb.type('INT. HOUSE - DAY');
    await kb.press('Enter');
    await kb.type('Rain on the roof.');
    await kb.press('Enter');
    await kb.press('Tab');
    await kb.type('MEERA');
    await kb.press('Enter');
    await kb.type('Who is it?');
    await kb.press('Control+z');
    assert.deepEqual(await texts(page), ['INT. HOUSE - DAY', 'Rain on the roof.', 'MEERA', '']);
    await kb.press('Control+z');
    assert.deepEqual(await texts(page), ['INT. HOUSE - DAY', 'Rain on the roof.', 'MEERA']);
    await kb.press('Control+z');
    assert.deepEqual(await texts(page), ['INT. HOUSE - DAY', 'Rain on the roof.', '']);
    await kb.press('Control+z');
    assert.deepEqual(await types(page), ['scene_heading', 'action', 'action']);
    await page.close();
  });

  it('consumes redo with nothing to redo', async () => {
    const { page } = await openPage(app);
    await newScript(page);
    const kb = page.keyboard;
    await kb.type('INT. HOUSE - DAY');
    await kb.press('Enter');
    await kb.type('Rain.');
    await kb.press('Control+z');
    await kb.press('Control+Shift+Z');
    const before = await texts(page);
    assert.deepEqual(before, ['INT. HOUSE - DAY', 'Rain.']);
    await kb.press('Control+Shift+Z');
    await kb.press('Control+y');
    // With Caps Lock on (cues are often typed so), Shift gives the lower-case letter.
    const cdp = await page.context().newCDPSession(page);
    for (const type of ['rawKeyDown', 'keyUp']) {
      await cdp.send('Input.dispatchKeyEvent', {
        type,
        key: 'z',
        code: 'KeyZ',
        windowsVirtualKeyCode: 90,
        modifiers: 2 | 8,
      });
    }
    assert.deepEqual(await texts(page), before);
    await page.close();
  });
});
