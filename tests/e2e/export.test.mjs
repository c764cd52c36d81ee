// Exporting a script in every format through the download path, reading the saved files back,
// opening them again as new scripts, and the import handshake from another window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { forgetStorage, library, openPage, repo, startApp, withoutSavePicker } from './harness.mjs';

const fennel = process.env.FENNEL_BIN ?? join(repo, 'build/bin/fennel');
const kMainOrigin = 'https://fennel.page';

// A script with a title page, Tamil and Malayalam dialogue, dual dialogue, a pad and a version.
const kProject = `{
  "format": "fennel",
  "version": 1,
  "id": "fixture-1",
  "title": "Night Bus",
  "modified": "2026-01-02T03:04:05.000Z",
  "app": "fennel 0.1.21",
  "titlePage": {"credit":"Written by","author":"Asha Menon"},
  "script": [
    {"id":"e1","type":"scene_heading","text":"INT. NIGHT BUS - MOVING"},
    {"id":"e2","type":"action","text":"Rain on the windows."},
    {"id":"e3","type":"character","text":"MEERA"},
    {"id":"e4","type":"dialogue","text":"வணக்கம், நண்பா.","lang":"ta"},
    {"id":"e5","type":"character","text":"RAVI","dual":true},
    {"id":"e6","type":"dialogue","text":"നമസ്കാരം, കൂട്ടുകാരാ.","lang":"ml"},
    {"id":"e7","type":"transition","text":"CUT TO:"}
  ],
  "pad": [
    {"id":"p1","type":"action","text":"Remember the ticket stub."}
  ],
  "history": [
    {"at":"2026-01-01T00:00:00.000Z","title":"Night Bus","script":[{"type":"scene_heading","text":"INT. NIGHT BUS"}]}
  ]
}
`;

let app;
let folder;
before(async () => {
  app = await startApp();
  folder = mkdtempSync(join(tmpdir(), 'fennel-export-'));
  // The download path: a browser without a save picker.
  await withoutSavePicker(app);
});
after(async () => {
  await app?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The elements the engine reads from a saved file, without ids. */
function elementsOf(file) {
  const json = JSON.parse(
    execFileSync(fennel, ['convert', file, '-', '--to', 'json'], { encoding: 'utf8' }),
  );
  return json.elements.map(({ type, text, lang, dual }) => ({
    type,
    text,
    lang,
    dual: dual ?? false,
  }));
}

async function chooseFile(page, name, text) {
  const chooser = page.waitForEvent('filechooser');
  const home = page.getByRole('button', { name: 'Open .fountain' });
  if (await home.count()) await home.click();
  else {
    await page
      .getByRole('menuitem', { name: 'File' })
      .or(page.getByRole('button', { name: 'File' }))
      .first()
      .click();
    await page.getByText('Open…', { exact: true }).click();
  }
  await (await chooser).setFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

async function exportAs(page, format, name) {
  await page
    .getByRole('navigation', { name: 'Script' })
    .getByRole('button', { name: 'Export' })
    .click();
  const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
  await dialog.locator(`input[value="${format}"]`).check();
  if (name !== undefined) await dialog.getByRole('textbox').fill(name);
  const download = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Export', exact: true }).click();
  const saved = await download;
  const file = join(folder, saved.suggestedFilename());
  await saved.saveAs(file);
  // The export is over when its dialog has closed, a moment after the file was handed over.
  await dialog.waitFor({ state: 'detached' });
  return { file, name: saved.suggestedFilename() };
}

describe('export', () => {
  it('saves every format, and each saved file opens again as a new script', async () => {
    const fixture = join(folder, 'fixture.fennel');
    writeFileSync(fixture, kProject);
    const expected = elementsOf(fixture);
    assert.equal(expected.length, 7);

    const { page, problems } = await openPage(app);
    await chooseFile(page, 'night-bus.fennel', kProject);
    await page.locator('.screen.editor .ProseMirror').waitFor();
    assert.equal((await library(page)).length, 1);

    // A Fountain or Final Draft file on its own carries no languages; elements and dual marks
    // come back.
    const withoutLanguages = expected.map((element) => ({ ...element, lang: null }));
    const fountain = await exportAs(page, 'fountain');
    assert.equal(fountain.name, 'night-bus.fountain');
    assert.deepEqual(elementsOf(fountain.file), withoutLanguages);
    assert.match(readFileSync(fountain.file, 'utf8'), /^Title: Night Bus/m);

    const fdx = await exportAs(page, 'fdx', '  Night Bus FD  ');
    assert.equal(fdx.name, 'Night Bus FD.fdx');
    assert.deepEqual(elementsOf(fdx.file), withoutLanguages);

    const txt = await exportAs(page, 'txt');
    const grid = execFileSync(fennel, ['convert', fixture, '-', '--to', 'txt'], {
      encoding: 'utf8',
    });
    assert.equal(readFileSync(txt.file, 'utf8'), grid);

    const project = await exportAs(page, 'fennel');
    const saved = JSON.parse(readFileSync(project.file, 'utf8'));
    assert.equal(saved.app, 'fennel 0.1.21');
    assert.deepEqual(
      saved.pad.map((element) => element.text),
      ['Remember the ticket stub.'],
    );
    assert.deepEqual(elementsOf(project.file), expected);

    const pdf = await exportAs(page, 'pdf');
    assert.equal(pdf.name, 'night-bus.pdf');
    execFileSync('qpdf', ['--check', pdf.file]);
    const text = execFileSync('pdftotext', [pdf.file, '-'], { encoding: 'utf8' });
    assert.match(text, /INT\. NIGHT BUS - MOVING/);
    assert.match(text, /Asha Menon/);
    // Tamil and Malayalam have fonts, so nothing is reported missing.
    assert.equal(await page.getByRole('alertdialog').count(), 0);

    // Each saved file (the PDF aside) opens again as a script of its own.
    const titles = [];
    for (const { file, name } of [fountain, fdx, txt, project]) {
      const before = (await library(page)).length;
      await chooseFile(page, name, readFileSync(file, 'utf8'));
      await page.waitForFunction(
        (count) => JSON.parse(localStorage.getItem('fennel.library.v1') ?? '[]').length === count,
        before + 1,
      );
      titles.push(await page.getByRole('textbox', { name: 'Script title' }).inputValue());
    }
    // Plain text is not Fountain: its title page is not read, so the file's name gives the title.
    assert.deepEqual(titles, ['Night Bus', 'Night Bus', 'night-bus', 'Night Bus']);
    const ids = (await library(page)).map((entry) => entry.id);
    assert.equal(new Set(ids).size, 5);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('page count, page marks and the PDF follow the paper chosen in the View menu', async () => {
    const { page, problems } = await openPage(app);
    let script = 'INT. PLATFORM - NIGHT\n';
    for (let i = 0; i < 300; i++) script += `\nRain on the tin roof, minute ${i}.\n`;
    await chooseFile(page, 'platform.fountain', script);
    await page.locator('.screen.editor .ProseMirror').waitFor();
    /** The engine's page count once it has laid the script out on `paper`. */
    const exactPages = async (paper) => {
      const status = await page.waitForFunction((label) => {
        const item = document.querySelector('[data-status="pages"]');
        return item?.title.endsWith(`will have, ${label}`) && item.textContent;
      }, paper);
      return Number.parseInt(await status.jsonValue(), 10);
    };
    // One exact mark where each page after the first begins.
    const marksFor = (count) =>
      page.waitForFunction(
        (n) => document.querySelectorAll('.page-mark:not(.page-mark-estimate)').length === n,
        count - 1,
      );
    const letter = await exactPages('US Letter');
    await marksFor(letter);

    await page.getByRole('button', { name: 'View', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'A4', exact: true }).click();
    await page.keyboard.press('Escape');
    const a4 = await exactPages('A4');
    assert.ok(a4 < letter, `${a4} A4 pages, ${letter} Letter pages`);
    await marksFor(a4);
    assert.equal(await page.evaluate(() => localStorage.getItem('fennel.paper')), 'a4');

    // The dialog starts from the setting; the PDF's pages are A4, the count's and a title page.
    const pdf = await exportAs(page, 'pdf');
    const bytes = readFileSync(pdf.file, 'latin1');
    assert.equal(bytes.match(/\/MediaBox \[0 0 595\.28 841\.89\]/g)?.length, a4 + 1);
    assert.doesNotMatch(bytes, /\/MediaBox \[0 0 612 792\]/);

    // Choosing US Letter in the dialog changes that export only.
    await page.keyboard.press('Control+Shift+E');
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    await dialog.getByRole('radio', { name: 'US Letter', exact: true }).check();
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    const letterFile = join(folder, 'platform-letter.pdf');
    await (await download).saveAs(letterFile);
    const letterBytes = readFileSync(letterFile, 'latin1');
    assert.equal(letterBytes.match(/\/MediaBox \[0 0 612 792\]/g)?.length, letter + 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('fennel.paper')), 'a4');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('a PDF with a script the engine has no font for says so once saved', async () => {
    const { page, problems } = await openPage(app);
    // Hebrew is one of the scripts no carried font covers.
    await chooseFile(page, 'Mumbai.fountain', 'INT. STATION - DAY\n\nשלום, מומבאי.\n');
    await page.locator('.screen.editor .ProseMirror').waitFor();
    // The keys open the same dialog as the Export control.
    await page.keyboard.press('Control+Shift+E');
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    await dialog.getByRole('heading', { name: 'Export a copy' }).waitFor();
    assert.equal(await dialog.getByRole('textbox').inputValue(), 'mumbai');
    assert.match(await dialog.textContent(), /This browser saves to its downloads folder\./);
    mkdirSync(join(repo, 'build/screens'), { recursive: true });
    await page.screenshot({ path: join(repo, 'build/screens/export-dialog.png') });
    const download = page.waitForEvent('download');
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    assert.equal((await download).suggestedFilename(), 'mumbai.pdf');
    const message = page.getByRole('alertdialog');
    await message.waitFor();
    assert.match(
      await message.locator('.modal-message').textContent(),
      /^Saved\. Hebrew text is in the PDF as empty boxes — the engine does not carry a font for it yet\.$/,
    );
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('a project file it cannot read shows its message and creates nothing', async () => {
    const { page } = await openPage(app);
    await chooseFile(page, 'MyScript.FENNEL', '{"format":"fennel","version":2,"script":[]}');
    const message = page.getByRole('alertdialog');
    await message.waitFor();
    assert.equal(
      await message.locator('.modal-message').textContent(),
      'MyScript.FENNEL is not a .fennel file this version can read. It may have been written by a newer fennel.',
    );
    assert.deepEqual(await library(page), []);
    assert.equal(await page.locator('.screen.editor').count(), 0);
    await page.close();
  });
});

describe('import from another window', () => {
  const opener = (origin) => `<!doctype html><title>service</title><script>
    window.ready = false;
    addEventListener('message', (event) => {
      if (event.data && event.data.type === 'fennel:ready') window.ready = true;
    });
  </script>`;

  async function openFrom(origin) {
    await app.browser.route(`${origin}/**`, (route) =>
      route.fulfill({ contentType: 'text/html', body: opener(origin) }),
    );
    const service = await app.browser.newPage();
    await service.goto(`${origin}/write`);
    // A clean store for the application's origin.
    const seed = await app.browser.newPage();
    await seed.goto(app.base + '/404-seed');
    await forgetStorage(seed);
    await seed.close();
    const popup = app.browser.waitForEvent('page');
    await service.evaluate((url) => {
      window.child = window.open(url);
    }, `${app.base}/?from=service#import`);
    const page = await popup;
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    const post = (data) =>
      service.evaluate((message) => window.child.postMessage(message, '*'), data);
    return { service, page, post };
  }

  // Messages from one window arrive in order, so one the page posts itself after them has
  // arrived only once they have been handled.
  const settle = (page) =>
    page.evaluate(
      () =>
        new Promise((done) => {
          addEventListener('message', function wait(event) {
            if (event.data !== 'settled') return;
            removeEventListener('message', wait);
            done();
          });
          postMessage('settled', '*');
        }),
    );

  it('ignores an import from another origin', async () => {
    const { service, page, post } = await openFrom('https://elsewhere.example');
    assert.equal(await service.evaluate(() => window.ready), false);
    await post({ type: 'fennel:import', name: 'x.fountain', text: 'INT. ROOM - DAY' });
    await settle(page);
    assert.deepEqual(await library(page), []);
    assert.equal(new URL(page.url()).hash, '#import');
    await page.close();
    await service.close();
  });

  it('says ready to the service, ignores bad messages, and opens a good one', async () => {
    const { service, page, post } = await openFrom(kMainOrigin);
    await service.waitForFunction(() => window.ready === true);
    await post({ type: 'fennel:import', name: 'n'.repeat(301), text: 'INT. ROOM - DAY' });
    await post({ type: 'fennel:import', name: 'blank.fountain', text: '  \n  ' });
    await post({
      type: 'fennel:import',
      name: 'Depot.fountain',
      text: 'INT. DEPOT - DAWN\n\nBuses sleep.\n',
    });
    await page.locator('.screen.editor').waitFor();
    await settle(page);
    const entries = await library(page);
    assert.deepEqual(
      entries.map((entry) => entry.title),
      ['Depot'],
    );
    // The import mark is gone; the address names the script that opened.
    const address = new URL(page.url());
    assert.equal(address.hash, `#/script/${entries[0].id}`);
    assert.equal(address.pathname + address.search, '/?from=service');
    await page.close();
    await service.close();
  });
});
