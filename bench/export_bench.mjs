// PDF export of the reference script from the page, in Chromium: the time from pressing Export
// to the download, and keystroke-to-paint while the layout worker makes the PDF.
// Usage: node bench/export_bench.mjs script.fountain   (needs the built page in build/web)
// Like the editor benchmark, Chromium draws each frame as soon as it is due, so a sample is
// the page's own work rather than a wait for the display's next refresh.
import { readFileSync } from 'node:fs';
import {
  openPage,
  startApp,
  withoutSavePicker,
  openFountain,
  kUnpacedFrames,
} from '../tests/e2e/harness.mjs';

const kBudgetMs = 16;
const kFirstExportBudgetMs = 400;
const kSecondExportBudgetMs = 150;
/**
 * An export takes under two hundred milliseconds, a key or two of the typing: the keystrokes
 * are gathered over enough exports for the 95th percentile to be more than the slowest key.
 */
const kTypedExports = 30;

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/export_bench.mjs script.fountain');
  process.exit(2);
}
const text = readFileSync(file, 'utf8');

const app = await startApp({ extraArgs: kUnpacedFrames });
try {
  // The download path: a browser without a save picker.
  await withoutSavePicker(app);
  const { page } = await openPage(app);
  await openFountain(page, 'feature.fountain', text);
  // A long script is drawn in slices; the count is of the whole of it.
  await page.waitForFunction(() => !document.querySelector('[data-status="opening"]'));
  const elements = await page.locator('.ProseMirror .el').count();

  // Presses Export and, when asked, types while the PDF is made, until the file is saved.
  const run = async ({ typing }) => {
    await page.keyboard.press('Control+Shift+E');
    const dialog = page.getByRole('dialog', { name: 'Export screenplay' });
    await dialog.waitFor();
    const download = page.waitForEvent('download', { timeout: 120_000 });
    const clickedAt = await page.evaluate(() => performance.now());
    const start = Date.now();
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    let saved = false;
    const done = download.then((result) => {
      saved = true;
      return result;
    });
    while (typing && !saved) {
      await page.keyboard.press('a');
      await page.waitForTimeout(25);
    }
    const result = await done;
    const ms = Date.now() - start;
    // The download can come before the dialog closes; the next Ctrl+Shift+E must find it closed.
    await dialog.waitFor({ state: 'hidden' });
    return { ms, size: readFileSync(await result.path()).length, clickedAt };
  };

  // The first export straight after opening, before the editor has asked for pages, so the
  // layout engine is created inside it. Creating it fetches the carried fonts on the page's
  // own thread, so their resource timing says whether it really was.
  const cold = await run({ typing: false });
  const loadedInside = await page.evaluate(
    (clickedAt) =>
      performance
        .getEntriesByType('resource')
        .some(
          (entry) =>
            entry.initiatorType === 'fetch' &&
            /\.ttf(\?|$)/.test(entry.name) &&
            entry.startTime >= clickedAt,
        ),
    cold.clickedAt,
  );

  // The cursor at the end of the script, and a probe on every key.
  await page.locator('.ProseMirror').focus();
  await page.keyboard.press('Control+End');
  await page.evaluate(() => {
    window.__samples = [];
    window.addEventListener(
      'keydown',
      (event) => {
        if (event.key !== 'a') return;
        const at = event.timeStamp;
        requestAnimationFrame(() =>
          setTimeout(() => window.__samples.push(performance.now() - at), 0),
        );
      },
      true,
    );
  });
  // Each export after the first follows a few letters typed at the end of the script, so
  // the engine makes the file of a changed script rather than answering the last one again.
  // The letters typed while it runs fall on the export dialog, not on the script. These are
  // not the probed key, so the jump to the end and the letters after it are not sampled.
  const typeAtEnd = async () => {
    await page.locator('.ProseMirror').focus();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('bcd');
  };
  const warm = [];
  for (let i = 0; i < kTypedExports; i++) {
    await typeAtEnd();
    warm.push((await run({ typing: true })).ms);
  }
  const second = warm[0];
  warm.sort((a, b) => a - b);
  const samples = (await page.evaluate(() => window.__samples)).sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const row = (name, value, budget = '') =>
    console.log(`${name.padEnd(44)} ${value.padStart(10)}   ${budget}`);
  console.log(`\nPDF export, ${elements} elements (Chromium)`);
  row(
    loadedInside ? 'Export to saved, first (layout module loads)' : 'Export to saved, first',
    `${cold.ms} ms`,
    `budget ${kFirstExportBudgetMs} ms, ${cold.size} bytes`,
  );
  row(`Export to saved, second`, `${second} ms`, `budget ${kSecondExportBudgetMs} ms`);
  row(`Export to saved, again, median of ${warm.length}`, `${warm[warm.length >> 1]} ms`);
  row(`keystroke to paint during it, median (${samples.length})`, `${at(0.5).toFixed(2)} ms`);
  row('keystroke to paint during it, p95', `${at(0.95).toFixed(2)} ms`, `budget ${kBudgetMs} ms`);
  await page.close();
} finally {
  await app.stop();
}
