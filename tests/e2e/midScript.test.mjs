// Structural edits in the middle of a long script, as the editing benchmark makes them: Enter
// splitting an element, Backspace joining the halves, a scene pasted and the paste undone.
// What the library keeps afterwards is checked, so a change that speeds these up cannot
// quietly break them. The script also opens in slices, which must lose nothing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { library, openFountain, openPage, savedRecord, startApp } from './harness.mjs';

const kScenes = 200; // four elements each: opened in slices, and laid out only in part

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

function longScript() {
  const lines = [];
  for (let n = 1; n <= kScenes; n++) {
    lines.push(`INT. ROOM ${n} - DAY`, '', `Action in scene ${n} goes on here.`, '');
    lines.push(`SPEAKER${n % 7}`, `Line ${n}.`, '');
  }
  return lines.join('\n');
}

/** The saved elements once the library record holds what the editor shows. */
const saved = async (page, id) =>
  (await savedRecord(page, id)).script.map(({ type, text }) => ({ type, text }));

/** Puts the caret `offset` characters into the action of scene `n`. */
async function caretInAction(page, n, offset) {
  await page.evaluate(
    ({ n, offset }) => {
      const block = [...document.querySelectorAll('.ProseMirror > .el-action')][n - 1];
      block.scrollIntoView({ block: 'center' });
      const range = document.createRange();
      range.setStart(block.firstChild, offset);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      block.closest('.ProseMirror').focus();
    },
    { n, offset },
  );
  await page.waitForTimeout(100);
}

async function paste(page, text) {
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document
      .querySelector('.ProseMirror')
      .dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
      );
  }, text);
}

describe('editing in the middle of a long script', () => {
  it('splits, joins, pastes and undoes the paste where the caret is', async () => {
    const { page, problems } = await openPage(app);
    await openFountain(page, 'long.fountain', longScript());
    // Opening draws the script in slices and says how far it has got until it is done.
    await page.waitForFunction(() => !document.querySelector('[data-status="opening"]'));
    assert.equal(await page.locator('.ProseMirror > .el').count(), kScenes * 4);
    const [{ id }] = await library(page);
    const original = await saved(page, id);
    assert.equal(original.length, kScenes * 4);
    const middle = kScenes / 2;
    const at = (middle - 1) * 4 + 1; // the index of that scene's action

    await caretInAction(page, middle, 'Action in '.length);
    await page.keyboard.press('Enter');
    let script = await saved(page, id);
    assert.deepEqual(script.slice(at, at + 3), [
      { type: 'action', text: 'Action in ' },
      { type: 'action', text: `scene ${middle} goes on here.` },
      { type: 'character', text: `SPEAKER${middle % 7}` },
    ]);
    assert.equal(script.length, original.length + 1);

    await page.keyboard.press('Backspace');
    assert.deepEqual(await saved(page, id), original);

    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await paste(page, 'INT. BOATHOUSE - NIGHT\n\nRain.\n\nMEERA\nYou kept it.\n');
    script = await saved(page, id);
    assert.deepEqual(script.slice(at, at + 6), [
      original[at],
      { type: 'scene_heading', text: 'INT. BOATHOUSE - NIGHT' },
      { type: 'action', text: 'Rain.' },
      { type: 'character', text: 'MEERA' },
      { type: 'dialogue', text: 'You kept it.' },
      original[at + 1],
    ]);
    // The pasted speech sits right under its cue, with the usual gap above the cue itself.
    const gaps = await page.evaluate(() =>
      ['Rain.', 'MEERA', 'You kept it.'].map((text) => {
        const block = [...document.querySelectorAll('.ProseMirror > .el')].find((el) =>
          el.textContent.endsWith(text),
        );
        return parseFloat(getComputedStyle(block).marginTop);
      }),
    );
    assert.ok(gaps[0] > 0 && gaps[1] > 0, `gaps above the action and the cue: ${gaps}`);
    assert.equal(gaps[2], 0);
    // The new heading is numbered among the scenes, and those after it move on by one.
    const numbers = await page
      .locator('.scene-number')
      .evaluateAll((marks) => marks.map((mark) => mark.textContent));
    assert.equal(numbers.length, kScenes + 1);
    assert.equal(numbers.at(-1), String(kScenes + 1));

    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await saved(page, id), original);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
