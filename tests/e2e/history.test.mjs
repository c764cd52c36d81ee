// Versions as a writer meets them: a project file carries a script's versions as its history
// and opening that file gives the new script its own copy; the History panel keeps a version
// on request and restores one after asking. Screenshot of the panel.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { library, openPage, repo, startApp, stored, withoutSavePicker } from './harness.mjs';

const shots = join(repo, 'build/screens');
let app;
let folder;
before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
  folder = mkdtempSync(join(tmpdir(), 'fennel-history-'));
  // The download path: a browser without a save picker.
  await withoutSavePicker(app);
});
after(async () => {
  await app?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const hoursAgo = (hours) => new Date(Date.now() - hours * 3_600_000).toISOString();

/** A library of one script, "Depot", with two versions of its own (in the body writer's form). */
function seededStore() {
  const id = 'seeded-depot';
  const now = new Date().toISOString();
  const versions = [
    {
      at: hoursAgo(3),
      title: 'Depot draft',
      fountain: '.INT. DEPOT - NIGHT\n',
      sidecar: { version: 1, lang: {} },
    },
    {
      at: hoursAgo(1),
      title: 'Depot',
      fountain: '.INT. DEPOT - NIGHT\n\n@MEERA\nவணக்கம்\n',
      sidecar: { version: 1, lang: { 2: 'ta' } },
    },
  ];
  const record = {
    format: 'fennel',
    version: 1,
    id,
    title: 'Depot',
    created: now,
    modified: now,
    script: [
      { id: 'a1', type: 'scene_heading', text: 'INT. DEPOT - NIGHT' },
      { id: 'a2', type: 'action', text: 'Buses sleep in rows.' },
    ],
  };
  const entry = { id, title: 'Depot', savedAt: now, scenes: 1, elementCount: 2, estMinutes: 1 };
  return {
    id,
    versions,
    storage: {
      'fennel.library.v1': JSON.stringify([entry]),
      [`fennel.docs.${id}`]: JSON.stringify(record),
      [`fennel.snaps.${id}`]: JSON.stringify(versions),
    },
  };
}

const rail = (page) => page.getByRole('navigation', { name: 'Script' });
const panel = (page) => page.getByRole('complementary', { name: 'History' });

async function openFile(page, name, text) {
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('menuitem', { name: 'File' }).click();
  await page.getByText('Open…', { exact: true }).click();
  await (await chooser).setFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

describe('versions in project files', () => {
  it('exports the versions as history, and opening the file stores them for the new script', async () => {
    const seed = seededStore();
    const { page, problems } = await openPage(app, { storage: seed.storage });
    await page.locator('.card-open', { hasText: 'Depot' }).click();
    await page.locator('.screen.editor .ProseMirror').waitFor();

    await rail(page).getByRole('button', { name: 'Export' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    await dialog.locator('input[value="fennel"]').check();
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    const file = join(folder, (await download).suggestedFilename());
    await (await download).saveAs(file);
    const text = readFileSync(file, 'utf8');
    const saved = JSON.parse(text);
    assert.deepEqual(saved.history, [
      {
        at: seed.versions[0].at,
        title: 'Depot draft',
        script: [{ type: 'scene_heading', text: 'INT. DEPOT - NIGHT' }],
      },
      {
        at: seed.versions[1].at,
        title: 'Depot',
        script: [
          { type: 'scene_heading', text: 'INT. DEPOT - NIGHT' },
          { type: 'character', text: 'MEERA' },
          { type: 'dialogue', text: 'வணக்கம்', lang: 'ta' },
        ],
      },
    ]);
    // Each version sits whole on its own line.
    assert.match(text, /\n {2}"history": \[\n {4}\{"at":.*\},\n {4}\{"at":.*\}\n {2}\]\n\}\n$/);

    await openFile(page, 'depot.fennel', text);
    await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('fennel.library.v1') ?? '[]').length === 2,
    );
    const newId = (await library(page)).map((e) => e.id).find((id) => id !== seed.id);
    const copied = JSON.parse(await stored(page, `fennel.snaps.${newId}`));
    assert.deepEqual(
      copied.map(({ at, title, fountain, sidecar }) => ({ at, title, fountain, sidecar })),
      seed.versions.map((v) => ({ ...v, sidecar: { version: 1, lang: { ...v.sidecar.lang } } })),
    );
    // The original keeps its own, and switching away from it kept one more of its text.
    const original = JSON.parse(await stored(page, `fennel.snaps.${seed.id}`));
    assert.deepEqual(
      original.map((v) => v.at).slice(0, 2),
      seed.versions.map((v) => v.at),
    );
    assert.equal(original.length, 3);
    assert.match(original[2].fountain, /Buses sleep in rows\./);

    // The new script's panel lists them, newest first.
    await rail(page).getByRole('button', { name: 'History' }).click();
    const items = panel(page).locator('.history-version');
    await items.nth(1).waitFor();
    assert.equal(await items.count(), 2);
    assert.match(await items.first().innerText(), /^1h ago\s/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('History panel', () => {
  it('keeps a version on request and restores it after asking', async () => {
    const { page, problems } = await openPage(app);
    await page.getByRole('button', { name: 'New script', exact: true }).first().click();
    const editor = page.locator('.screen.editor .editor-host .ProseMirror');
    await editor.waitFor();
    const id = (await library(page))[0].id;
    await page.keyboard.type('INT. PLATFORM - DAWN');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Fog.');

    // The View menu's item opens it too, with its check mark.
    await page.getByRole('menuitem', { name: 'View' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'History' }).click();
    const history = panel(page);
    await history.getByRole('heading', { name: 'History' }).waitFor();
    assert.equal(
      await history.locator('[data-note="lives"]').innerText(),
      'This script lives in this browser, on this device. Clearing site data deletes it. Export a copy you keep yourself — that is the backup that survives.',
    );
    await history.locator('[data-note="persistence"]').waitFor();
    assert.match(
      await history.locator('[data-note="persistence"]').innerText(),
      /^This browser has (marked the storage persistent|not marked the storage persistent)/,
    );
    assert.equal(
      await history.locator('.history-empty').innerText(),
      'No versions yet. One is kept automatically every few minutes as you write.',
    );
    await page.getByRole('menuitem', { name: 'View' }).click();
    assert.equal(
      await page.getByRole('menuitemcheckbox', { name: 'History' }).getAttribute('aria-checked'),
      'true',
    );
    await page.keyboard.press('Escape');

    await history.getByRole('button', { name: 'Save a version' }).click();
    await history.getByRole('button', { name: 'Save a version' }).click();
    const items = history.locator('.history-version');
    await items.first().waitFor();
    assert.equal(await items.count(), 1);
    assert.match(await items.first().innerText(), /^just now\s.+\s1k$/s);
    await page.screenshot({ path: join(shots, 'history-panel.png') });

    // Change the text and the title, then restore the version.
    await editor.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('A train that never comes.');
    await page.getByRole('textbox', { name: 'Script title' }).fill('Platform');
    const tooltip = await items.first().getAttribute('title');
    assert.match(tooltip, /^Restore the version from .+/);
    const when = tooltip.slice('Restore the version from '.length);
    await items.first().click();
    const confirm = page.getByRole('alertdialog');
    assert.equal(
      await confirm.locator('.modal-message').innerText(),
      `Replace the script you have open with the version from ${when}? The current text is saved as a version first, so this can be undone.`,
    );
    await confirm.getByRole('button', { name: 'Restore' }).click();
    const message = page.getByRole('alertdialog');
    assert.match(
      await message.locator('.modal-message').innerText(),
      /^Restored the version from .+\.$/,
    );
    await message.getByRole('button', { name: 'OK' }).click();

    assert.deepEqual(await editor.locator('.el').allInnerTexts(), ['INT. PLATFORM - DAWN', 'Fog.']);
    assert.equal(
      await page.getByRole('textbox', { name: 'Script title' }).inputValue(),
      'untitled',
    );
    // The replaced text became a version, so the restore can be taken back.
    await items.nth(1).waitFor();
    assert.equal(await items.count(), 2);
    const kept = JSON.parse(await stored(page, `fennel.snaps.${id}`));
    assert.deepEqual(
      kept.map((v) => v.title),
      ['untitled', 'Platform'],
    );
    assert.match(kept[1].fountain, /A train that never comes\./);
    // And the library follows with its usual save.
    await page.waitForTimeout(700);
    const record = JSON.parse(await stored(page, `fennel.docs.${id}`));
    assert.equal(record.title, 'untitled');
    assert.deepEqual(
      record.script.map((e) => e.text),
      ['INT. PLATFORM - DAWN', 'Fog.'],
    );

    // One panel at a time: the pad replaces History.
    await rail(page).getByRole('button', { name: 'Pad' }).click();
    await panel(page).waitFor({ state: 'detached' });
    await page.getByRole('region', { name: 'Private pad' }).waitFor();
    assert.deepEqual(problems, []);
    await page.close();
  });
});
