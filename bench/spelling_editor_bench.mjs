// Keystroke to paint in the middle of the reference script with spelling on and with it off,
// in Chromium: the checking runs in its worker, so the two must agree within noise.
// Usage: node bench/spelling_editor_bench.mjs script.fountain   (needs the built page in build/web)
//
// The writer types words with a rest after each, long enough for the element being typed to be
// checked again, so the samples include keystrokes that meet a check's answer being drawn.
import { readFileSync } from 'node:fs';
import { openPage, startApp, openFountain, kUnpacedFrames } from '../tests/e2e/harness.mjs';

const kBudgetMs = 16;
const kSamples = 240;
const kWarmUpKeys = 40;
/** Longer than the plug-in's pause before it checks the element being typed. */
const kRestMs = 700;

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/spelling_editor_bench.mjs script.fountain');
  process.exit(2);
}
const text = readFileSync(file, 'utf8');

async function typeWords(page, count) {
  const letters = 'the kettle whistles and nobody moves ';
  for (let i = 0; i < count; i++) {
    const key = letters[i % letters.length];
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    await page.waitForTimeout(key === ' ' ? kRestMs : 25);
  }
}

/** The script open with spelling on or off, the caret at the end of its middle action. */
async function measure(spelling) {
  const app = await startApp({ extraArgs: kUnpacedFrames });
  try {
    const { page } = await openPage(app, {
      storage: spelling ? {} : { 'fennel.spelling': 'off' },
    });
    await openFountain(page, 'feature.fountain', text);
    await page.waitForFunction(
      () => !document.querySelector('[data-status="pages"]')?.textContent?.startsWith('≈'),
      null,
      { timeout: 60_000 },
    );
    // Typing starts once the first whole-script pass is over (the worker's time for it is
    // in the spelling rows of the vitest benches); the same wait with spelling off.
    await page.waitForTimeout(5000);
    await page.evaluate(() => {
      const actions = [...document.querySelectorAll('.ProseMirror .el-action')];
      const target = actions[actions.length >> 1];
      target.scrollIntoView({ block: 'center' });
      const range = document.createRange();
      range.selectNodeContents(target);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      target.closest('.ProseMirror').focus();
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
    await typeWords(page, kWarmUpKeys);
    await page.evaluate(() => (window.__samples = []));
    await typeWords(page, kSamples);
    await page.waitForTimeout(kRestMs);
    const samples = (await page.evaluate(() => window.__samples)).sort((a, b) => a - b);
    const marked = await page.locator('.ProseMirror .fm-misspelt').count();
    const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
    return { count: samples.length, median: at(0.5), p95: at(0.95), marked };
  } finally {
    await app.stop();
  }
}

const row = (name, value, budget = '') =>
  console.log(`${name.padEnd(52)} ${value.padStart(18)}   ${budget}`);
const pair = (m) => `${m.median.toFixed(2)} / ${m.p95.toFixed(2)} ms`;

const off = await measure(false);
const on = await measure(true);
console.log(`\nspelling in the editor, mid-script, ${on.count} keystrokes (Chromium)`);
row('keystroke to paint, spelling off, median / p95', pair(off), `budget ${kBudgetMs} ms`);
row('keystroke to paint, spelling on, median / p95', pair(on), `budget ${kBudgetMs} ms`);
row('  words underlined in the drawn part of the script', `${on.marked}`);
