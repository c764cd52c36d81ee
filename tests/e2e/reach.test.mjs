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
