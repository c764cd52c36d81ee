// The Indic fonts beyond Tamil and Malayalam are fetched only when a script shows their
// letters, by the page for drawing and by the layout engine for measuring, and the page draws
// them with the same carried files the PDF embeds. Courier Prime's emphasis faces come the
// same way, only for a script that writes emphasis.
import assert from 'node:assert/strict';
import { after, before, it } from 'node:test';
import { openFountain, openPage, startApp } from './harness.mjs';

const kOnDemand = [
  'NotoSansDevanagari',
  'NotoSansBengali',
  'NotoSansGurmukhi',
  'NotoSansGujarati',
  'NotoSansOriya',
  'NotoSansTelugu',
  'NotoSansKannada',
];
const kEmphasis = ['CourierPrime-Italic', 'CourierPrime-Bold', 'CourierPrime-BoldItalic'];

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** A script long enough for a second page, so its page mark shows the engine has laid it out. */
function script(dialogue) {
  const scenes = [];
  for (let i = 1; i <= 12; i++) {
    scenes.push(`INT. ROOM ${i} - DAY`, '', 'Rain on the window. The kettle hums.', '');
    scenes.push('ANNA', dialogue[i % dialogue.length], '');
  }
  return scenes.join('\n');
}

/** Opens the script and answers the font files the page and its worker fetched meanwhile. */
async function fontsFetchedFor(text) {
  const { page, problems } = await openPage(app);
  const fetched = new Set();
  const record = (request) => {
    const match =
      /\/(NotoSans[A-Za-z]+|CourierPrime(?:-BoldItalic|-Bold|-Italic)?)[^/]*\.ttf$/.exec(
        new URL(request.url()).pathname,
      );
    if (match) fetched.add(match[1]);
  };
  page.on('request', record);
  page.context().on('request', record);
  await openFountain(page, 'fonts.fountain', text);
  await page.locator('.page-mark-label', { hasText: /^page 2$/ }).waitFor();
  await page.evaluate(() => document.fonts.ready);
  const faces = await page.evaluate(() =>
    [...document.fonts]
      .filter(
        (face) => face.family.replaceAll('"', '') === 'fennel Indic' && face.status === 'loaded',
      )
      .map((face) => face.unicodeRange),
  );
  await page.close();
  assert.deepEqual(problems, []);
  return { fetched, faces };
}

it('an English script fetches none of the other Indic fonts', async () => {
  const { fetched, faces } = await fontsFetchedFor(script(['Sit down.', 'The tea is cold.']));
  // The layout worker's own fetches are seen: it loads the fonts every engine has.
  assert.ok(fetched.has('NotoSansTamil') && fetched.has('CourierPrime'), [...fetched].join());
  assert.deepEqual(
    [...kOnDemand, ...kEmphasis].filter((name) => fetched.has(name)),
    [],
  );
  assert.deepEqual(faces, []);
});

it('emphasis marks fetch the faces that print them', async () => {
  const { fetched } = await fontsFetchedFor(script(['I said **six**, not *seven*.']));
  assert.deepEqual(
    kEmphasis.filter((name) => fetched.has(name)),
    kEmphasis,
  );
  assert.deepEqual(
    kOnDemand.filter((name) => fetched.has(name)),
    [],
  );
});

it('Hindi and Kannada dialogue fetch their two fonts and draw with them', async () => {
  const { fetched, faces } = await fontsFetchedFor(
    script(['नमस्ते, आप कहाँ जा रहे हैं', 'ನಾನು ಮೈಸೂರಿಗೆ ಹೋಗುತ್ತಿದ್ದೇನೆ']),
  );
  assert.deepEqual(
    kOnDemand.filter((name) => fetched.has(name)),
    ['NotoSansDevanagari', 'NotoSansKannada'],
  );
  assert.deepEqual(faces.sort(), ['U+900-97F', 'U+C80-CFF']);
});
