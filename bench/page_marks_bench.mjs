// Exact page marks after an edit, in Chromium: the time from the last keystroke of an edit that
// moves every later page break until the layout engine's marks are drawn. The editor waits for a
// quiet spell before it asks the engine, so the figure is printed with that pause and without.
// Usage: node bench/page_marks_bench.mjs script.fountain   (needs the built page in build/web)
import { readFileSync } from 'node:fs';
import { openPage, startApp, openFountain, kUnpacedFrames } from '../tests/e2e/harness.mjs';

const kBudgetMs = 150;
const kPauseMs = 400;
const kRuns = 8;

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/page_marks_bench.mjs script.fountain');
  process.exit(2);
}
const text = readFileSync(file, 'utf8');

const exactPages = (page) =>
  page.waitForFunction(
    () => !document.querySelector('[data-status="pages"]')?.textContent?.startsWith('≈'),
    null,
    { timeout: 60_000 },
  );

const app = await startApp({ extraArgs: kUnpacedFrames });
try {
  const { page } = await openPage(app);
  await openFountain(page, 'feature.fountain', text);
  await exactPages(page);
  const elements = await page.locator('.ProseMirror .el').count();
  const pages = await page.locator('[data-status="pages"]').innerText();

  // The cursor at the end of the first action: a line added there moves every later break.
  await page.evaluate(() => {
    const target = document.querySelector('.ProseMirror .el-action');
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    target.closest('.ProseMirror').focus();
  });

  const samples = [];
  for (let run = 0; run < kRuns; run++) {
    await page.evaluate(() => {
      window.__marks = new Promise((done) => {
        const observer = new MutationObserver((records) => {
          const drawn = records.some((record) =>
            [...record.addedNodes].some(
              (node) =>
                node instanceof HTMLElement && node.matches('.page-mark:not(.page-mark-estimate)'),
            ),
          );
          if (!drawn) return;
          observer.disconnect();
          done(performance.now());
        });
        observer.observe(document.querySelector('.ProseMirror'), {
          childList: true,
          subtree: true,
        });
      });
      window.addEventListener('keydown', (event) => (window.__lastKey = event.timeStamp), {
        capture: true,
      });
    });
    // Alternately adds a few lines of action and takes them back, so the script keeps its
    // length. The text goes in as one input, like a paste, stamped just before it is sent.
    if (run % 2 === 0) {
      await page.evaluate(() => (window.__lastKey = performance.now()));
      await page.keyboard.insertText(' and the kettle whistles on'.repeat(8));
    } else {
      await page.keyboard.press('Control+z');
    }
    samples.push(await page.evaluate(async () => (await window.__marks) - window.__lastKey));
    await page.waitForTimeout(100);
  }
  samples.sort((a, b) => a - b);
  const median = samples[Math.floor(samples.length / 2)];
  const worst = samples[samples.length - 1];
  const row = (name, value, budget = '') =>
    console.log(`${name.padEnd(52)} ${value.padStart(12)}   ${budget}`);
  console.log(`\nexact page marks, ${elements} elements, ${pages} (Chromium, ${kRuns} edits)`);
  row('last keystroke to exact marks, median', `${median.toFixed(0)} ms`);
  row(
    `  less the ${kPauseMs} ms quiet spell, median / worst`,
    `${(median - kPauseMs).toFixed(0)} / ${(worst - kPauseMs).toFixed(0)} ms`,
    `budget ${kBudgetMs} ms`,
  );
  await page.close();
} finally {
  await app.stop().catch(() => undefined);
}
