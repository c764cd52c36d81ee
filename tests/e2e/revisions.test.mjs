// A script in production as a writer-director works on it: revision mode marks what they
// change (and undo takes the mark back), "Compare with this version" marks what changed since a
// kept version, locked scene numbers give a new scene an A-number, and locked pages keep the
// page count when material goes. Screenshot of the revision bars.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { openPage, repo, startApp, stored, until } from './harness.mjs';

const shots = join(repo, 'build/screens');
let app;
before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const kId = 'seeded-ferry';

/** A library of one script, "Ferry", of `scenes` scenes, and one kept version of `version`. */
function seeded(script, version = null) {
  const now = new Date().toISOString();
  const record = {
    format: 'fennel',
    version: 1,
    id: kId,
    title: 'Ferry',
    created: now,
    modified: now,
    script: script.map(([type, text], i) => ({ id: `e${i}`, type, text })),
  };
  const entry = {
    id: kId,
    title: 'Ferry',
    savedAt: now,
    scenes: 1,
    elementCount: 1,
    estMinutes: 1,
  };
  const storage = {
    'fennel.library.v1': JSON.stringify([entry]),
    [`fennel.docs.${kId}`]: JSON.stringify(record),
  };
  if (version) {
    const at = new Date(Date.now() - 3_600_000).toISOString();
    storage[`fennel.snaps.${kId}`] = JSON.stringify([
      { at, title: 'Ferry', fountain: version, sidecar: { version: 1, lang: {} } },
    ]);
  }
  return storage;
}

const kScript = [
  ['scene_heading', 'INT. FERRY DECK - DAWN'],
  ['action', 'Gulls over the wake.'],
  ['character', 'ANU'],
  ['dialogue', 'We should have left yesterday.'],
  ['scene_heading', 'EXT. JETTY - DAY'],
  ['action', 'The ropes go taut.'],
  ['scene_heading', 'INT. CABIN - NIGHT'],
  ['action', 'A lamp swings.'],
];

async function openFerry(storage) {
  const { page, problems } = await openPage(app, { storage });
  await page.locator('.card-open', { hasText: 'Ferry' }).click();
  await page.locator('.screen.editor .editor-host .ProseMirror').waitFor();
  return { page, problems };
}

async function menu(page, title, ...path) {
  await page.getByRole('menubar').getByRole('menuitem', { name: title, exact: true }).click();
  for (const name of path) {
    await page
      .getByRole('menu')
      .last()
      .locator('.menu-entry')
      .filter({ has: page.locator('.menu-label', { hasText: new RegExp(`^${name}$`) }) })
      .click();
  }
}

/** The text of each block that shows a revision bar, with the bar's tooltip. */
const barred = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.editor-host .ProseMirror > .el')]
      .filter((block) => block.querySelector(':scope > .revision-bar'))
      .map((block) => `${block.textContent}|${block.querySelector('.revision-bar').title}`),
  );

/** Puts the caret at the end of the block holding `text`. */
async function caretAfter(page, text) {
  await page.evaluate((text) => {
    const block = [...document.querySelectorAll('.editor-host .ProseMirror > .el')].find(
      (b) => b.textContent === text,
    );
    block.scrollIntoView({ block: 'center' });
    const range = document.createRange();
    range.selectNodeContents(block);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    block.closest('.ProseMirror').focus();
  }, text);
  await page.waitForTimeout(100);
}

const record = async (page) => JSON.parse(await stored(page, `fennel.docs.${kId}`));

describe('revision mode', () => {
  it('marks the element the writer changes, shows its bar, and undo takes the mark back', async () => {
    const { page, problems } = await openFerry(seeded(kScript));
    await menu(page, 'Format', 'Revisions', 'Start next revision…');
    const dialog = page.getByRole('dialog', { name: 'Start next revision' });
    assert.equal(await dialog.locator('input[name="revision-name"]').inputValue(), 'Blue');
    await dialog.getByRole('button', { name: 'Start revision' }).click();
    const status = page.locator('[data-status="revision"]');
    assert.equal((await status.innerText()).trim(), 'Blue revision');

    await caretAfter(page, 'The ropes go taut.');
    await page.keyboard.type(' One snaps.');
    assert.deepEqual(
      await until(async () => (await barred(page)).length && barred(page), 'a bar'),
      ['The ropes go taut. One snaps.|Blue'],
    );
    // The bar stands in the right margin, beside the page's text, in the set's colour.
    const bar = page.locator('.revision-bar');
    const box = await bar.boundingBox();
    const text = await page.locator('.ProseMirror > .el-scene_heading').first().boundingBox();
    assert.ok(box.x > text.x + text.width, 'the bar is right of the text');
    assert.equal(
      await bar.evaluate((b) => getComputedStyle(b).backgroundColor),
      'rgb(142, 184, 229)',
    );
    await page.screenshot({ path: join(shots, 'revision-bars.png') });

    // View ▸ Revision marks hides them, and the choice is kept.
    await menu(page, 'View', 'Revision marks');
    assert.equal(await bar.isVisible(), false);
    assert.equal(await stored(page, 'fennel.revision-marks'), 'off');
    await menu(page, 'View', 'Revision marks');
    assert.equal(await bar.isVisible(), true);

    // The mark is saved with the script, beside the set.
    const saved = await until(async () => {
      const r = await record(page);
      return r.script.some((e) => e.revision === 1) && r;
    }, 'the saved mark');
    assert.deepEqual(
      saved.revisions.sets.map((s) => [s.id, s.name, s.color]),
      [[1, 'Blue', '#8eb8e5']],
    );
    assert.equal(saved.revisions.current, 1);

    await page.keyboard.press('Control+z');
    await until(async () => (await barred(page)).length === 0, 'the bar to go');
    assert.equal(
      await page.locator('.ProseMirror > .el', { hasText: 'The ropes go taut.' }).innerText(),
      'The ropes go taut.',
    );

    await menu(page, 'Format', 'Revisions', 'Stop revision');
    assert.equal(await status.count(), 0);
    await caretAfter(page, 'A lamp swings.');
    await page.keyboard.type(' Out.');
    await page.waitForTimeout(200);
    assert.deepEqual(await barred(page), []);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('revision mode at the end of the script', () => {
  it('saves a deletion of the last scene as the set mark at the end, and undo takes it back', async () => {
    const { page, problems } = await openFerry(seeded(kScript));
    await menu(page, 'Format', 'Revisions', 'Start next revision…');
    await page
      .getByRole('dialog', { name: 'Start next revision' })
      .getByRole('button', { name: 'Start revision' })
      .click();
    await caretAfter(page, 'The ropes go taut.');
    await page.keyboard.press('Control+Shift+End');
    await page.keyboard.press('Backspace');
    const saved = await until(async () => {
      const r = await record(page);
      return r.revisions?.deletedAtEnd === 1 && r;
    }, 'the end mark saved');
    assert.deepEqual(
      saved.script.map((e) => e.text),
      kScript.slice(0, 6).map(([, text]) => text),
    );

    await page.keyboard.press('Control+z');
    const undone = await until(async () => {
      const r = await record(page);
      return r.script.length === kScript.length && r;
    }, 'the scene back');
    assert.equal(undone.revisions.deletedAtEnd, undefined);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('Compare with this version', () => {
  it('marks exactly the elements that differ from the version, in one undoable step', async () => {
    const version = [
      '.INT. FERRY DECK - DAWN',
      '',
      'Gulls over the wake.',
      '',
      '@ANU',
      'We should leave today.',
      '',
      '.EXT. JETTY - DAY',
      '',
      'The ropes go taut.',
      '',
      'A boy runs.',
      '',
      '.INT. CABIN - NIGHT',
      '',
      'A lamp swings.',
      '',
    ].join('\n');
    const { page, problems } = await openFerry(seeded(kScript, version));
    await page
      .getByRole('navigation', { name: 'Script' })
      .getByRole('button', { name: 'History' })
      .click();
    const panel = page.getByRole('complementary', { name: 'History' });
    await panel.getByRole('button', { name: 'Compare with this version' }).click();
    const dialog = page.getByRole('dialog', { name: 'Compare with this version' });
    assert.equal(await dialog.getByRole('radio', { name: /Blue \(new\)/ }).isChecked(), true);
    await dialog.getByRole('button', { name: 'Mark changes' }).click();

    // The changed speech is marked; the deleted action leaves its mark on what followed it.
    assert.deepEqual(await until(async () => (await barred(page)).length && barred(page), 'bars'), [
      'We should have left yesterday.|Blue',
    ]);
    const saved = await until(async () => {
      const r = await record(page);
      return r.script.some((e) => e.revision === 1) && r;
    }, 'the saved marks');
    assert.deepEqual(
      saved.script
        .filter((e) => e.revision || e.deletedBefore)
        .map((e) => [e.text, e.revision, e.deletedBefore]),
      [
        ['We should have left yesterday.', 1, undefined],
        ['INT. CABIN - NIGHT', undefined, 1],
      ],
    );
    const tick = page.locator('.el', { hasText: 'INT. CABIN - NIGHT' }).locator('.revision-cut');
    assert.equal(await tick.getAttribute('title'), 'Blue: deleted here');
    // Not revision mode: the set is there, none is current.
    assert.equal(saved.revisions.current, undefined);

    await page.locator('.editor-host .ProseMirror').focus();
    await page.keyboard.press('Control+z');
    await until(async () => (await barred(page)).length === 0, 'the marks to go');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('locks', () => {
  it('numbers a scene added after scene 1 as 1A once the numbers are locked', async () => {
    const { page, problems } = await openFerry(seeded(kScript));
    await menu(page, 'Format', 'Scene numbers', 'Lock');
    await menu(page, 'Format', 'Scene numbers', 'Show scene numbers');
    await caretAfter(page, 'We should have left yesterday.');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+1');
    await page.keyboard.type('EXT. HARBOUR - DAY');
    const numbers = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.editor-host .scene-number')].map((n) => n.textContent),
      );
    assert.deepEqual(
      await until(async () => {
        const now = await numbers();
        return now.length === 4 && now.includes('1A') && now;
      }, 'the new scene number'),
      ['1', '1A', '2', '3'],
    );
    const outline = page.locator('.outline-n');
    await until(async () => (await outline.allInnerTexts()).join() === '1,1A,2,3', 'the outline');
    // The lock is saved before the new scene is: wait for the save that holds both.
    const saved = await until(async () => {
      const r = await record(page);
      const headings = r.script.filter((e) => e.type === 'scene_heading').length;
      return r.sceneNumbersLocked === true && headings === 4 && r;
    }, 'the saved lock and scene');
    assert.deepEqual(
      saved.script.filter((e) => e.type === 'scene_heading').map((e) => e.number ?? null),
      ['1', null, '2', '3'],
    );
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('keeps the page count and breaks when material goes from locked pages, until unlocked', async () => {
    const script = [];
    for (let n = 1; n <= 12; n++) {
      script.push(['scene_heading', `INT. CABIN ${n} - NIGHT`]);
      for (let k = 1; k <= 4; k++) {
        const line = `The lamp swings over table ${n}.${k}, and the water slaps the hull. `;
        script.push(['action', line.repeat(3).trim()]);
      }
    }
    const { page, problems } = await openFerry(seeded(script));
    const count = async () => {
      const text = await page.locator('[data-status="pages"]').innerText();
      return /≈/.test(text) ? null : text;
    };
    /** The text of the element page 2 begins with, once the engine has laid the pages out. */
    const pageTwo = () =>
      page.evaluate(() => {
        const mark = [...document.querySelectorAll('.editor-host .page-mark')].find(
          (m) => !m.classList.contains('page-mark-estimate') && m.textContent === 'page 2',
        );
        return mark?.closest('.el').textContent.replace(/^page 2/, '') ?? null;
      });
    const before = await until(count, 'the exact page count', 20_000);
    const startsPageTwo = await until(pageTwo, 'the page 2 mark');
    await menu(page, 'Format', 'Pages', 'Lock');
    await until(async () => (await record(page)).lockedPages, 'the saved locked pages');

    // Three actions of scene 1 go: page 1 stays short, nothing is pulled up from page 2.
    await page.evaluate((text) => {
      const blocks = [...document.querySelectorAll('.editor-host .ProseMirror > .el')];
      const from = blocks.findIndex((b) => b.textContent === text);
      const range = document.createRange();
      range.selectNodeContents(blocks[from - 1]);
      range.collapse(false);
      range.setEnd(blocks[from + 2], blocks[from + 2].childNodes.length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      blocks[from].closest('.ProseMirror').focus();
    }, script[1][1]);
    await page.waitForTimeout(100);
    await page.keyboard.press('Backspace');
    await until(
      async () => !(await page.locator('.el', { hasText: 'table 1.2,' }).count()),
      'the cut',
    );
    await page.waitForTimeout(1500);
    assert.equal(await until(count, 'the page count'), before);
    assert.equal(await pageTwo(), startsPageTwo);

    await menu(page, 'Format', 'Pages', 'Unlock…');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Unlock' }).click();
    await until(async () => {
      const now = await pageTwo();
      return now !== null && now !== startsPageTwo;
    }, 'page 2 to begin earlier');
    // The library record follows once the save after the change has landed.
    await until(
      async () => (await record(page)).lockedPages === undefined,
      'the record without locked pages',
    );
    assert.deepEqual(problems, []);
    await page.close();
  });
});
