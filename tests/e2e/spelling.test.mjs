// Spelling as a writer meets it: misspelt words underlined in the theme's accent colour, each
// checked in its own language (Malayalam dialogue under an English heading in Malayalam), a
// menu of suggestions on a marked word, and a word added to the script's own words still
// unmarked after a reload. Only the dictionaries of the script's languages are fetched, by the
// spelling worker.
import assert from 'node:assert/strict';
import { after, before, it } from 'node:test';
import { library, openFountain, openPage, startApp, stored, until } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const script = `INT. PALLIKKARA HOUSE - NIGHT

Aarushi finds a recieved letter from Zorblax.

AARUSHI
അമ്മെ, എവിടെ പോയി?
`;

const marked = (page) =>
  page.$$eval('.script-page .fm-misspelt', (spans) =>
    spans.map((span) => `${span.dataset.dictionary}:${span.textContent}`),
  );

it('underlines misspellings per language, offers suggestions and keeps added words', async () => {
  const { page, problems } = await openPage(app);
  const fetched = [];
  page.on('request', (request) => {
    const name = /\/(en_US|en_GB|ml|hi|te|ta|kn)-[^/]*\.dic$/.exec(new URL(request.url()).pathname);
    if (name) fetched.push(name[1]);
  });
  await openFountain(page, 'night.fountain', script);

  // The speaker and the location are names, never marked.
  await until(async () => (await marked(page)).length === 3, 'three words underlined');
  assert.deepEqual(await marked(page), ['en_US:recieved', 'en_US:Zorblax', 'ml:അമ്മെ']);
  assert.deepEqual(fetched.sort(), ['en_US', 'ml']);
  assert.equal(await page.locator('.editor-host .ProseMirror').getAttribute('spellcheck'), 'false');
  const look = await page.locator('.fm-misspelt', { hasText: 'recieved' }).evaluate((span) => {
    const style = getComputedStyle(span);
    const accent = document.createElement('span');
    accent.style.color = getComputedStyle(span).getPropertyValue('--page-accent');
    span.append(accent);
    const colour = getComputedStyle(accent).color;
    accent.remove();
    return {
      line: style.textDecorationLine,
      wave: style.textDecorationStyle,
      colour,
      drawn: style.textDecorationColor,
    };
  });
  assert.equal(look.line, 'underline');
  assert.equal(look.wave, 'wavy');
  assert.equal(look.drawn, look.colour);

  // A suggestion replaces the word.
  await page.locator('.fm-misspelt', { hasText: 'recieved' }).click({ button: 'right' });
  const menu = page.getByRole('menu', { name: 'Spelling of recieved' });
  // The suggestions come from the spelling worker, a moment after the menu.
  await menu.locator('.spelling-suggestion').first().waitFor();
  const suggestions = await menu.locator('.spelling-suggestion').allTextContents();
  assert.equal(suggestions[0], 'received');
  assert.ok(suggestions.length <= 5);
  await menu.getByRole('menuitem', { name: 'received', exact: true }).click();
  await until(
    async () => (await page.locator('.script-page').textContent()).includes('a received letter'),
    'the suggestion in place',
  );

  // A name added to the script's words is kept with the script.
  await page.locator('.fm-misspelt', { hasText: 'Zorblax' }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: "Add to this script's words" }).click();
  await until(async () => (await marked(page)).join() === 'ml:അമ്മെ', 'only Malayalam marked');
  const id = (await library(page)).find((entry) => entry.title === 'night')?.id;
  assert.ok(id, 'the script is in the library');
  await until(
    async () =>
      JSON.parse((await stored(page, `fennel.docs.${id}`)) ?? '{}').words?.[0] === 'Zorblax',
    'the word stored with the script',
  );

  // The address names the open script: a reload opens it again.
  await page.reload();
  await page.locator('.screen.editor .ProseMirror').waitFor();
  await until(async () => (await marked(page)).length > 0, 'the script checked again');
  assert.deepEqual(await marked(page), ['ml:അമ്മെ']);

  // View ▸ Spelling turns the underlines off.
  await page.getByRole('button', { name: 'View' }).click();
  await page.getByRole('menuitemcheckbox', { name: /^Spelling/ }).click();
  await until(async () => (await marked(page)).length === 0, 'no underline with spelling off');
  await page.close();
  assert.deepEqual(problems, []);
});

it('checks Latin letters in the English the writer chose, and keeps the choice', async () => {
  const { page, problems } = await openPage(app);
  await openFountain(
    page,
    'harbour.fountain',
    'EXT. HARBOUR - DAY\n\nThe colour of the water changes. A color photograph.\n',
  );
  const words = async () => (await marked(page)).map((m) => m.split(':')[1]).sort();
  await until(async () => (await words()).join() === 'colour', 'US spelling marked');
  assert.deepEqual(await marked(page), ['en_US:colour']);

  await page.getByRole('button', { name: 'View' }).click();
  await page.getByRole('menuitemradio', { name: 'UK' }).click();
  await until(async () => (await words()).join() === 'color', 'UK spelling marked');
  assert.deepEqual(await marked(page), ['en_GB:color']);
  assert.equal(await stored(page, 'fennel.spelling.english'), 'en_GB');

  await page.reload();
  await page.locator('.screen.editor .ProseMirror').waitFor();
  await until(async () => (await marked(page)).length > 0, 'the script checked again');
  assert.deepEqual(await marked(page), ['en_GB:color']);
  await page.close();
  assert.deepEqual(problems, []);
});
