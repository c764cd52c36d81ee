// The safety nets beside the page's own storage, as a writer meets them: on the desktop every
// open script is autosaved to a file of its own and comes back under Recover when the page's
// storage is lost, and the backup mirror rewrites one chosen file; in a browser the mirror
// writes through a file handle that needs permission again after a reload.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { forgetStorage, library, openFountain, openPage, startApp, until } from './harness.mjs';
import { hasDesktopHost, startHost, withDesktopBridge } from './desktopHost.mjs';

const readText = (path) => (existsSync(path) ? readFileSync(path, 'utf8') : null);
const savedStatus = (page) => page.locator('[data-status="saved"]').textContent();
const backupSection = (page) => page.locator('.history-backup');

async function openedId(page) {
  const [newest] = await library(page);
  return newest.id;
}

async function typeAtEnd(page, text) {
  const editor = page.locator('.screen.editor .ProseMirror').first();
  await editor.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function openHistory(page) {
  await page.locator('.rail-item[data-item="history"]').click();
  await page.locator('.history-panel').waitFor();
}

async function goHome(page) {
  await page.getByRole('button', { name: 'Scripts', exact: true }).first().click();
  await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
}

describe('on the desktop', { skip: !hasDesktopHost && 'fennel-desktop is not built' }, () => {
  let app;
  let folder;
  let host;
  let autosaves;
  const mirrorFile = () => join(folder, 'mine', 'mirror.fountain');
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'fennel-safety-'));
    mkdirSync(join(folder, 'mine'));
    host = startHost({ configHome: join(folder, 'config'), saveTo: mirrorFile() });
    autosaves = join(host.dataFolder, 'autosave');
    app = await startApp();
    await withDesktopBridge(app, () => host);
  });
  after(async () => {
    await app?.stop();
    await host?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('autosaves an opened script at once and offers it under Recover once storage is lost', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'dock.fountain', 'Title: Dock\n\nINT. DOCK - NIGHT\n\nWaves.\n');
    const id = await openedId(page);
    const file = join(autosaves, `${id}.fountain`);
    const text = await until(() => readText(file), 'the autosave file');
    assert.match(text, /^Title: Dock\n\n\.INT\. DOCK - NIGHT\n\n!Waves\.\n/);

    await goHome(page);
    assert.equal(await page.getByRole('heading', { name: 'Recover' }).count(), 0);

    // The page's storage is gone; the autosave file is not.
    await forgetStorage(page);
    await page.reload();
    await page.getByRole('heading', { name: 'Recover' }).waitFor();
    const section = page.locator('section.recover');
    assert.equal(
      await section.locator('.recover-note').textContent(),
      'Autosaved on this computer, and not in your scripts any more. Opening one makes a copy.',
    );
    const row = section.locator('.recover-row');
    assert.equal(await row.count(), 1);
    assert.equal(await row.locator('.recover-title').textContent(), 'Dock');
    assert.match(await row.locator('.recover-meta').textContent(), /^.+ · 1 KB$/);

    // "Open a copy" makes a new script; once the copy is autosaved the old file leaves the list.
    await row.getByRole('button', { name: 'Open a copy' }).click();
    await page.locator('.screen.editor .ProseMirror').waitFor();
    const copy = await openedId(page);
    assert.notEqual(copy, id);
    assert.equal(await page.locator('.script-title-field').inputValue(), 'Dock');
    await until(() => readText(join(autosaves, `${copy}.fountain`)), "the copy's autosave");
    await until(() => !existsSync(file), 'the old autosave to move aside');
    assert.equal(readText(join(host.dataFolder, 'discarded', `${id}.fountain`)), text);
    await goHome(page);
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole('heading', { name: 'Recover' }).count(), 0);

    // "Discard" moves a file away without opening it.
    const orphan = await host.call({
      type: 'autosave:write',
      payload: { id: 'orphan-1', contents: 'Title: Orphan\n\nINT. ROOF - DAY\n' },
    });
    assert.deepEqual(orphan, { ok: true });
    await page.reload();
    const orphanRow = page.locator('.recover-row', { hasText: 'Orphan' });
    await orphanRow.waitFor();
    await orphanRow.getByRole('button', { name: 'Discard' }).click();
    await page.getByRole('heading', { name: 'Recover' }).waitFor({ state: 'detached' });
    assert.equal(existsSync(join(autosaves, 'orphan-1.fountain')), false);
    assert.equal(
      readText(join(host.dataFolder, 'discarded', 'orphan-1.fountain')),
      'Title: Orphan\n\nINT. ROOF - DAY\n',
    );
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('mirrors the open script into the chosen file, follows a switch, and reports failures', async () => {
    const page = await app.browser.newPage();
    await page.clock.install();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(app.base + '/');
    await forgetStorage(page);
    await page.reload();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();

    await openFountain(page, 'alpha.fountain', 'Title: Alpha\n\nINT. ALPHA - DAY\n');
    await openHistory(page);
    const section = backupSection(page);
    assert.equal(
      await section.textContent(),
      'Keep a copy on your own disk, rewritten every 30 seconds as you type.Choose a backup file…',
    );
    assert.equal(await savedStatus(page), 'Saved device');

    // Choosing writes the open script at once.
    await section.getByRole('button', { name: 'Choose a backup file…' }).click();
    await until(
      () => readText(mirrorFile())?.startsWith('Title: Alpha\n'),
      'the first mirror write',
    );
    await until(async () => (await savedStatus(page)) === 'Saved device · file', 'the status line');
    assert.equal(
      await section.locator('p').first().textContent(),
      'Mirroring to mirror.fountain every 30 seconds.',
    );
    assert.match(
      await section.locator('[data-status="backup"]').textContent(),
      /^Last written \d+s ago\.$/,
    );

    // A change reaches the file within 30 seconds.
    await typeAtEnd(page, '\nThe tide turns.');
    await page.clock.fastForward(30_000);
    await until(
      () => readText(mirrorFile())?.includes('The tide turns.'),
      'the change in the file',
    );

    // Switching scripts rewrites the same file with the other script at once.
    await openFountain(page, 'bravo.fountain', 'Title: Bravo\n\nEXT. BRAVO - NIGHT\n');
    await until(() => readText(mirrorFile())?.startsWith('Title: Bravo\n'), 'the switch');

    // The file turns into a folder: the write fails and the panel says so.
    await openHistory(page);
    rmSync(mirrorFile());
    mkdirSync(mirrorFile());
    await typeAtEnd(page, '\nStars.');
    await page.clock.fastForward(30_000);
    const status = backupSection(page).locator('[data-status="backup"]');
    await until(
      async () => (await status.textContent()).startsWith('The last write failed'),
      'the failure',
    );
    assert.match(
      await status.textContent(),
      /^The last write failed — nothing saved since \d+s ago\. Check the file still exists\.$/,
    );

    // A new screen that fails before any write says only that, and the file stays pending.
    await openFountain(page, 'charlie.fountain', 'Title: Charlie\n\nINT. CHARLIE - DAY\n');
    await openHistory(page);
    await until(
      async () =>
        (await backupSection(page).locator('[data-status="backup"]').textContent()) ===
        'The last write failed. Check the file still exists.',
      'the failure before any write',
    );
    assert.equal(await savedStatus(page), 'Saved device · file pending');

    // A restarted host mirrors into the same file without asking.
    rmSync(mirrorFile(), { recursive: true });
    await host.stop();
    host = startHost({ configHome: join(folder, 'config') });
    // A fresh start at home: a reload would reopen the script the address names.
    await page.goto(new URL('/', page.url()).href);
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    // By its title: under the test's fast-forwarded clock the order of Recent is not the point.
    await page.locator('.recent-card .card-open', { hasText: 'Charlie' }).click();
    await until(
      () => readText(mirrorFile())?.startsWith('Title: Charlie\n'),
      'the restarted mirror',
      30_000,
    );
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('in a browser with a save picker', () => {
  let app;
  before(async () => {
    app = await startApp();
    // The picker hands out a real file handle from the origin's private file system; after a
    // reload (marked in session storage) the handle asks for permission again, as Chrome's do.
    await app.browser.addInitScript(() => {
      window.showSaveFilePicker = async (options) => {
        window.__pickerOptions = options;
        const root = await navigator.storage.getDirectory();
        return root.getFileHandle('browser-backup.fountain', { create: true });
      };
      if (sessionStorage.getItem('test.reloaded') === 'yes') {
        const proto = Object.getPrototypeOf(FileSystemFileHandle.prototype);
        let granted = false;
        proto.queryPermission = async () => (granted ? 'granted' : 'prompt');
        proto.requestPermission = async () => {
          granted = true;
          return 'granted';
        };
      }
    });
  });
  after(async () => app?.stop());

  const backupText = (page) =>
    page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      try {
        const handle = await root.getFileHandle('browser-backup.fountain');
        return await (await handle.getFile()).text();
      } catch (error) {
        // Not there yet, or being replaced by the page's write at this moment.
        if (error instanceof DOMException && error.name === 'NotFoundError') return '';
        throw error;
      }
    });

  it('is chosen and written, needs permission after a reload, and is reconnected', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'delta.fountain', 'Title: Delta\n\nINT. DELTA - DAY\n');
    await openHistory(page);
    await backupSection(page).getByRole('button', { name: 'Choose a backup file…' }).click();
    await until(async () => (await backupText(page)).startsWith('Title: Delta\n'), 'the write');
    assert.deepEqual(await page.evaluate(() => window.__pickerOptions), {
      suggestedName: 'delta.fountain',
      types: [{ description: 'Fountain screenplay', accept: { 'text/plain': ['.fountain'] } }],
    });
    await until(async () => (await savedStatus(page)) === 'Saved device · file', 'the status');

    await page.evaluate(() => sessionStorage.setItem('test.reloaded', 'yes'));
    await page.goto(new URL('/', page.url()).href);
    await page.locator('.recent-card .card-open').first().click();
    await openHistory(page);
    const section = backupSection(page);
    await section.getByRole('button', { name: 'Reconnect browser-backup.fountain' }).waitFor();
    assert.equal(
      await section.locator('p').textContent(),
      'browser-backup.fountain is still your backup file — this browser just needs permission to write to it again after a reload.',
    );
    assert.equal(await savedStatus(page), 'Saved device · file pending');
    await typeAtEnd(page, '\nNo write yet.');
    await page.waitForTimeout(500);
    assert.equal((await backupText(page)).includes('No write yet.'), false);

    await section.getByRole('button', { name: 'Reconnect browser-backup.fountain' }).click();
    await until(
      async () => (await backupText(page)).includes('No write yet.'),
      'the reconnected write',
    );
    assert.equal(
      await section.locator('p').first().textContent(),
      'Mirroring to browser-backup.fountain every 30 seconds.',
    );
    assert.deepEqual(problems, []);
    await page.close();
  });
});
