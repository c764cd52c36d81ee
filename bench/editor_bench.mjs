// Keystroke to paint in the script editor with the reference script open, in Chromium.
// Usage: node bench/editor_bench.mjs script.fountain   (needs the built page in build/web)
//
// Each sample runs from the key event to the first task after the next animation frame,
// which is when the frame carrying the change has been painted.
import { readFileSync } from 'node:fs';
import { openPage, startApp } from '../tests/e2e/harness.mjs';

const kBudgetMs = 16;
const kSamples = 300;

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/editor_bench.mjs script.fountain');
  process.exit(2);
}
const text = readFileSync(file, 'utf8');

const app = await startApp();
try {
  const { page } = await openPage(app);
  await page.evaluate(
    (fountain) =>
      window.dispatchEvent(
        new CustomEvent('fennel:shell', {
          detail: { type: 'open-fountain', payload: { name: 'feature.fountain', text: fountain } },
        }),
      ),
    text,
  );
  await page.locator('.screen.editor .ProseMirror').waitFor();
  const elements = await page.locator('.ProseMirror .el').count();
  // Steady state: the engine has laid the script out once.
  await page.waitForFunction(
    () => !document.querySelector('[data-status="pages"]')?.textContent?.startsWith('≈'),
    null,
    { timeout: 60_000 },
  );
  const pages = await page.locator('[data-status="pages"]').innerText();

  // The cursor at the end of an action in the middle of the script.
  await page.evaluate(() => {
    const actions = document.querySelectorAll('.ProseMirror .el-action');
    const target = actions[Math.floor(actions.length / 2)];
    target.scrollIntoView({ block: 'center' });
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    target.closest('.ProseMirror').focus();
  });
  await page.evaluate(() => {
    window.__samples = [];
    window.addEventListener(
      'keydown',
      (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() =>
          setTimeout(() => window.__samples.push(performance.now() - start), 0),
        );
      },
      true,
    );
  });
  const letters = 'the kettle whistles and nobody moves ';
  for (let i = 0; i < kSamples; i++) {
    await page.keyboard.press(
      letters[i % letters.length] === ' ' ? 'Space' : letters[i % letters.length],
    );
    await page.waitForTimeout(25);
  }
  await page.waitForTimeout(200);
  const samples = (await page.evaluate(() => window.__samples)).sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  const row = (name, value, budget) =>
    console.log(`${name.padEnd(44)} ${value.padStart(10)}   ${budget}`);
  console.log(`\neditor, ${elements} elements, ${pages}, ${samples.length} keystrokes (Chromium)`);
  row('keystroke to paint, median', `${at(0.5).toFixed(2)} ms`, '');
  row('keystroke to paint, p95', `${at(0.95).toFixed(2)} ms`, `budget ${kBudgetMs} ms`);
  await page.close();
} finally {
  await app.stop();
}
