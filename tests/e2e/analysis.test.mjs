// The Analysis panel as a writer uses it: the counts of a small script, the printed length of
// each scene once the layout has run (the same figures `fennel analyze` prints), and renaming
// a speaker from the panel across the script and the closed pad, undone in one step.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { library, openFountain, openPage, repo, startApp, stored } from './harness.mjs';

const fennel = process.env.FENNEL_PROGRAM ?? join(repo, 'build/bin/fennel');

const script = `Title: Night Bus

INT. BUS - NIGHT

Ravi sleeps. Ravichandran watches RAVI.

RAVI (V.O.)
I never sleep.

LATHA
Ravi, wake up.

EXT. DEPOT - DAWN

RAVI
Where are we?
`;

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const railButton = (page, name) =>
  page.getByRole('navigation').getByRole('button', { name, exact: true });
const panel = (page) => page.getByRole('complementary', { name: 'Analysis' });
const rows = (page, kind) =>
  panel(page)
    .locator(`[data-row="${kind}"]`)
    .evaluateAll((items) => items.map((item) => item.innerText.replace(/\s+/g, ' ').trim()));

async function savedRecord(page) {
  await page.waitForTimeout(700);
  const [{ id }] = await library(page);
  return JSON.parse(await stored(page, `fennel.docs.${id}`));
}

describe('Analysis panel', () => {
  it('counts the script and shows each scene’s printed length as the command measures it', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'night-bus.fountain', script);
    await railButton(page, 'Analysis').click();
    await panel(page).waitFor();
    assert.equal(await railButton(page, 'Analysis').getAttribute('aria-pressed'), 'true');

    assert.deepEqual(await rows(page, 'speaker'), ['RAVI 2 67%', 'LATHA 1 33%']);
    assert.deepEqual(await rows(page, 'language'), ['Unset 9 100%']);
    assert.deepEqual(await rows(page, 'balance'), ['Dialogue 9 64%', 'Action 5 36%']);
    assert.deepEqual(await rows(page, 'location'), ['BUS 1 scene', 'DEPOT 1 scene']);
    const speaker = panel(page).getByRole('button', { name: 'RAVI', exact: true });
    assert.equal(await speaker.getAttribute('title'), 'Rename RAVI everywhere');

    const dir = mkdtempSync(join(tmpdir(), 'fennel-analysis-'));
    let measured;
    try {
      writeFileSync(join(dir, 'night-bus.fountain'), script);
      const json = execFileSync(fennel, ['analyze', join(dir, 'night-bus.fountain'), '--json'], {
        encoding: 'utf8',
      });
      measured = JSON.parse(json).scenes.map((scene) => scene.eighths);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(measured, [2, 1]);
    // The layout runs 400 ms after the script last changed; then the lengths appear.
    await panel(page).locator('.analysis-eighths').first().waitFor();
    assert.deepEqual(await rows(page, 'scene'), [
      '1 INT. BUS - NIGHT ≈1m 2/8 pg',
      '2 EXT. DEPOT - DAWN ≈1m 1/8 pg',
    ]);
    assert.deepEqual(problems, []);
  });

  it('renames a speaker in the script and the closed pad, keeping capitals', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'night-bus.fountain', script);

    await railButton(page, 'Pad').click();
    await page.getByRole('region', { name: 'Private pad' }).waitFor();
    await page.keyboard.type('Call Ravi at noon');
    await railButton(page, 'Pad').click();
    await page.getByRole('region', { name: 'Private pad' }).waitFor({ state: 'detached' });

    // The Edit menu's entry opens the panel, where names start a rename.
    await page.getByRole('menubar').getByRole('menuitem', { name: 'Edit' }).click();
    await page.getByRole('menuitem', { name: /Rename character…/ }).click();
    await panel(page).getByRole('button', { name: 'RAVI', exact: true }).click();

    const dialog = page.getByRole('dialog', { name: 'Rename character' });
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Rename RAVI/);
    assert.equal(await dialog.locator('b').innerText(), 'RAVI');
    assert.match(await dialog.innerText(), /2 character cues will change\./);
    const mentions = dialog.getByRole('checkbox');
    assert.equal(await mentions.isChecked(), true);
    assert.equal(
      (await dialog.locator('.rename-mentions').innerText()).trim(),
      'Also replace 4 mentions in action, dialogue and headings — whole words only, keeping their capitals.',
    );
    const field = dialog.getByRole('textbox', { name: 'New name' });
    // The field takes the focus once the dialog has been drawn.
    await field.evaluate(
      (input) =>
        new Promise((done) => {
          const check = () => (input === document.activeElement ? done() : setTimeout(check, 20));
          setTimeout(() => done(), 5000);
          check();
        }),
    );
    assert.equal(await field.evaluate((input) => input === document.activeElement), true);
    const rename = dialog.getByRole('button', { name: 'Rename', exact: true });
    await field.fill('Ravi');
    assert.equal(await rename.isDisabled(), true);
    await field.fill('kumar');
    assert.equal(await rename.isDisabled(), false);
    await field.press('Enter');

    const message = page.getByRole('alertdialog');
    await message.waitFor();
    assert.equal(
      (await message.locator('.modal-message').innerText()).trim(),
      'Renamed RAVI to kumar — 2 cues and 4 mentions. Undo takes it back.',
    );
    await message.getByRole('button', { name: 'OK' }).click();

    const renamed = await savedRecord(page);
    assert.deepEqual(
      renamed.script.map((e) => e.text),
      [
        'INT. BUS - NIGHT',
        'Kumar sleeps. Ravichandran watches KUMAR.',
        'KUMAR (V.O.)',
        'I never sleep.',
        'LATHA',
        'Kumar, wake up.',
        'EXT. DEPOT - DAWN',
        'KUMAR',
        'Where are we?',
      ],
    );
    assert.deepEqual(
      renamed.pad.map((e) => e.text),
      ['Call Kumar at noon'],
    );
    assert.deepEqual(await rows(page, 'speaker'), ['KUMAR 2 67%', 'LATHA 1 33%']);

    // One undo in the script takes back the script's part; the stored pad keeps its rename.
    await page.locator('.editor-host .ProseMirror').click();
    await page.keyboard.press('Control+z');
    const undone = await savedRecord(page);
    assert.equal(undone.script[2].text, 'RAVI (V.O.)');
    assert.equal(undone.script[1].text, 'Ravi sleeps. Ravichandran watches RAVI.');
    assert.deepEqual(
      undone.pad.map((e) => e.text),
      ['Call Kumar at noon'],
    );
    assert.deepEqual(problems, []);
  });
});
