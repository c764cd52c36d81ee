// Keystroke to paint in the script editor with the reference script open, in Chromium.
// Usage: node bench/editor_bench.mjs script.fountain   (needs the built page in build/web)
//
// Each sample runs from the key event to the first task after the next animation frame,
// which is when the frame carrying the change has been painted. The budgeted figure is taken
// with Chromium drawing a frame as soon as one is due; at the display's fixed frame rate a
// sample also waits for the next refresh, which an empty editable page shows on its own
// (printed beside it as the floor of that measurement).
import { readFileSync } from 'node:fs';
import { openPage, startApp, openFountain, kUnpacedFrames } from '../tests/e2e/harness.mjs';

const kBudgetMs = 16;
const kSamples = 300;
const kWarmUpKeys = 60;

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/editor_bench.mjs script.fountain');
  process.exit(2);
}
const text = readFileSync(file, 'utf8');

/** Installs the sampler: key event to the first task after the next frame. */
async function recordKeystrokes(page) {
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
}

async function typeKeys(page, count) {
  const letters = 'the kettle whistles and nobody moves ';
  for (let i = 0; i < count; i++) {
    const key = letters[i % letters.length];
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    await page.waitForTimeout(25);
  }
}

/**
 * The figures are of steady typing: the first keystrokes of a page also pay for compiling
 * the code they run, once per session, so they are typed before the samples are taken.
 */
async function typeAndCollect(page) {
  await typeKeys(page, kWarmUpKeys);
  await page.waitForTimeout(200);
  await page.evaluate(() => (window.__samples = []));
  await typeKeys(page, kSamples);
  await page.waitForTimeout(200);
  const samples = (await page.evaluate(() => window.__samples)).sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  return { count: samples.length, median: at(0.5), p95: at(0.95) };
}

/**
 * The script editor with the reference script, the cursor at the end of the middle element of
 * `type`; with `find`, the find bar open on that query first (every keystroke then searches
 * the whole script again).
 */
async function scriptEditor(extraArgs, { type = 'action', find = null } = {}) {
  const app = await startApp({ extraArgs });
  const { page } = await openPage(app);
  await openFountain(page, 'feature.fountain', text);
  // Steady state: the engine has laid the script out once.
  await page.waitForFunction(
    () => !document.querySelector('[data-status="pages"]')?.textContent?.startsWith('≈'),
    null,
    { timeout: 60_000 },
  );
  const elements = await page.locator('.ProseMirror .el').count();
  const pages = await page.locator('[data-status="pages"]').innerText();
  if (find) {
    await page.keyboard.press('Control+f');
    await page.getByRole('textbox', { name: 'Find', exact: true }).fill(find);
  }
  await page.evaluate((type) => {
    const actions = document.querySelectorAll(`.ProseMirror .el-${type}`);
    const target = actions[Math.floor(actions.length / 2)];
    target.scrollIntoView({ block: 'center' });
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    target.closest('.ProseMirror').focus();
  }, type);
  await page.waitForTimeout(300);
  await recordKeystrokes(page);
  return { app, page, elements, pages };
}

/** The same measurement on an editable page holding one line: what the browser alone costs. */
async function emptyPage() {
  const app = await startApp();
  const { page } = await openPage(app);
  await page.setContent('<div contenteditable style="font: 16px monospace">hello</div>');
  await page.focus('div');
  await recordKeystrokes(page);
  return { app, page };
}

async function measure(open) {
  const opened = await open();
  try {
    return { ...opened, ...(await typeAndCollect(opened.page)) };
  } finally {
    await opened.app.stop();
  }
}

const row = (name, value, budget = '') =>
  console.log(`${name.padEnd(52)} ${value.padStart(18)}   ${budget}`);
const pair = (m) => `${m.median.toFixed(2)} / ${m.p95.toFixed(2)} ms`;

const unpaced = await measure(() => scriptEditor(kUnpacedFrames));
const inCue = await measure(() => scriptEditor(kUnpacedFrames, { type: 'character' }));
const finding = await measure(() => scriptEditor(kUnpacedFrames, { find: 'the' }));
const paced = await measure(() => scriptEditor([]));
const floor = await measure(emptyPage);
console.log(
  `\neditor, ${unpaced.elements} elements, ${unpaced.pages}, ${unpaced.count} keystrokes (Chromium)`,
);
row('keystroke to paint, median', `${unpaced.median.toFixed(2)} ms`);
row('keystroke to paint, p95', `${unpaced.p95.toFixed(2)} ms`, `budget ${kBudgetMs} ms`);
row('  typing a cue, suggestions on show, median / p95', pair(inCue), `budget ${kBudgetMs} ms`);
row('  find bar open on "the", median / p95', pair(finding), `budget ${kBudgetMs} ms`);
row('at the display frame rate, median / p95', pair(paced));
row('  floor: an empty editable page, median / p95', pair(floor));
