// The screen redraws what it shows of the whole script a frame after each keystroke; whatever
// writes the script or sends it out must still carry a keystroke made in the very same task.
// Each case types in the page and acts before the browser can draw a frame in between.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import {
  fakeDesktopBridge,
  library,
  openFountain,
  openPage,
  startApp,
  stored,
  until,
} from './harness.mjs';

const kScript = `Title: Kettle

INT. KITCHEN - NIGHT

The kettle whistles.
`;

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

/** Inside the desktop host, which keeps an autosave file of the open script. */
async function withAutosaveFile(page) {
  await page.addInitScript(fakeDesktopBridge);
  await page.addInitScript(() => (window.__FENNEL_SHELL__.capabilities.autosaveFile = true));
}

const railButton = (page, name) =>
  page.getByRole('navigation', { name: 'Script' }).getByRole('button', { name, exact: true });

const libraryRecord = (page, id) => stored(page, `fennel.docs.${id}`);

/** A browser without a save picker: an export arrives as a download. */
async function withoutSavePicker(page) {
  await page.addInitScript(() => {
    delete Window.prototype.showSaveFilePicker;
    delete window.showSaveFilePicker;
  });
}

/**
 * Each path: `init` readies the page before it loads again, `prepare` readies the screen (and
 * answers anything `read` needs), `trigger` is the element clicked or `chord` the key pressed
 * with Ctrl in the same task as the keystroke, `read` answers the text the path wrote or sent,
 * or null while it has not arrived.
 */
const paths = [
  {
    name: 'Ctrl+S',
    chord: 's',
    read: libraryRecord,
  },
  {
    name: 'closing the script',
    trigger: (page) => railButton(page, 'Scripts'),
    read: libraryRecord,
  },
  {
    name: 'Save a version',
    prepare: async (page) => {
      await railButton(page, 'History').click();
      await page.locator('.history-panel').waitFor();
    },
    trigger: (page) => page.getByRole('button', { name: 'Save a version', exact: true }),
    read: (page, id) => stored(page, `fennel.snaps.${id}`),
  },
  {
    name: 'exporting as Fountain',
    init: withoutSavePicker,
    prepare: async (page) => {
      await railButton(page, 'Export').click();
      const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
      await dialog.locator('input[value="fountain"]').check();
      const download = page.waitForEvent('download');
      return { exported: download.then((saved) => saved.path()) };
    },
    trigger: (page) =>
      page
        .getByRole('dialog', { name: 'Export screenplay' })
        .getByRole('button', { name: 'Export', exact: true }),
    read: async (_page, _id, { exported }) => readFileSync(await exported, 'utf8'),
  },
  {
    name: 'the desktop autosave when the script closes',
    init: withAutosaveFile,
    trigger: (page) => railButton(page, 'Scripts'),
    read: (page) =>
      page.evaluate(
        () =>
          window.__messages.filter(({ type }) => type === 'autosave:write').at(-1)?.payload
            .contents ?? null,
      ),
  },
];

describe('a keystroke made just before a write', () => {
  for (const path of paths) {
    it(`is carried by ${path.name}`, async () => {
      const { page, problems } = await openPage(app);
      if (path.init) {
        await path.init(page);
        await page.reload();
        await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
      }
      await openFountain(page, 'kettle.fountain', kScript);
      const [{ id }] = await library(page);
      const editor = page.locator('.screen.editor .editor-host .ProseMirror');
      await editor.click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Nobody moves');
      const context = await path.prepare?.(page);
      const trigger = path.trigger ? await path.trigger(page).elementHandle() : null;

      // The last two characters and the write, all in one task: no frame can come between.
      await page.evaluate(
        ({ editor, trigger, chord }) => {
          for (const key of '.!') {
            const init = { key, charCode: key.charCodeAt(0), bubbles: true, cancelable: true };
            editor.dispatchEvent(new KeyboardEvent('keypress', init));
          }
          if (trigger) trigger.click();
          if (chord) {
            const init = { key: chord, ctrlKey: true, bubbles: true, cancelable: true };
            editor.dispatchEvent(new KeyboardEvent('keydown', init));
          }
        },
        { editor: await editor.elementHandle(), trigger, chord: path.chord ?? null },
      );

      const text = await until(async () => {
        const now = await path.read(page, id, context);
        return now?.includes('Nobody moves') ? now : null;
      }, `${path.name} to write the typed text`);
      assert.match(text, /The kettle whistles\. Nobody moves\.!/);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});
