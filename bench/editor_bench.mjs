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
/** Key to the next paint as Chromium's Event Timing reports it, at the display's frame rate. */
const kEventBudgetMs = 33;
const kFirstPageBudgetMs = 500;
const kLongTaskBudgetMs = 100;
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
        // A shortcut's modifier goes down first; the sample is of the key it modifies.
        if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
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
async function scriptEditor(
  extraArgs,
  { type = 'action', find = null, middle = false, revision = false } = {},
) {
  const app = await startApp({ extraArgs });
  const { page } = await openPage(app);
  await openFountain(page, 'feature.fountain', text);
  // Steady state: the whole script is drawn and the engine has laid it out once.
  await page.waitForFunction(
    () =>
      !document.querySelector('[data-status="pages"]')?.textContent?.startsWith('≈') &&
      !document.querySelector('[data-status="opening"]'),
    null,
    { timeout: 60_000 },
  );
  const elements = await page.locator('.ProseMirror .el').count();
  const pages = await page.locator('[data-status="pages"]').innerText();
  if (revision) {
    // Revision mode on: every keystroke goes through the marking of changed elements.
    await page.getByRole('menubar').getByRole('menuitem', { name: 'Format', exact: true }).click();
    await page.getByRole('menu').last().locator('.menu-entry', { hasText: 'Revisions' }).click();
    await page.getByRole('menu').last().locator('.menu-entry', { hasText: 'Start next' }).click();
    await page.getByRole('button', { name: 'Start revision' }).click();
    await page.locator('[data-status="revision"]').waitFor();
  }
  if (find) {
    await page.keyboard.press('Control+f');
    await page.getByRole('textbox', { name: 'Find', exact: true }).fill(find);
  }
  await page.evaluate(
    ({ type, middle }) => {
      const actions = [...document.querySelectorAll(`.ProseMirror .el-${type}`)];
      // The middle element: the caret in the middle of its text, so Enter splits it in two.
      const long = actions.filter((el) => el.textContent.length >= 20);
      const target = middle ? long[Math.floor(long.length / 2)] : actions[actions.length >> 1];
      target.scrollIntoView({ block: 'center' });
      const range = document.createRange();
      if (middle) {
        const text = target.firstChild;
        range.setStart(text, Math.floor(text.length / 2));
      } else {
        range.selectNodeContents(target);
        range.collapse(false);
      }
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      target.closest('.ProseMirror').focus();
    },
    { type, middle },
  );
  await page.waitForTimeout(300);
  await recordKeystrokes(page);
  return { app, page, elements, pages };
}

/** The same measurement on an editable page holding one line: what the browser alone costs. */
async function emptyPage(extraArgs = []) {
  const app = await startApp({ extraArgs });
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

/** A scene of 20 elements, as a writer would paste it from another script. */
const kPastedScene = [
  'INT. BOATHOUSE - NIGHT',
  '',
  'Rain on the tin roof. A lantern swings.',
  '',
  'MEERA',
  'You kept it.',
  '',
  'ARJUN',
  '(not looking up)',
  'Someone had to.',
  '',
  'She crosses to the workbench.',
  '',
  'MEERA',
  'It never floated.',
  '',
  'ARJUN',
  'It will.',
  '',
  'He lifts the hull onto the trestles.',
  '',
  'MEERA',
  'Then show me.',
  '',
  'ARJUN',
  '(quiet)',
  'Tomorrow.',
  '',
  'The lantern gutters.',
  '',
  'CUT TO:',
].join('\n');

/**
 * The page's main-thread CPU time per input while `run` types, from Chromium's trace (thread
 * time, so the machine's other work does not count): for each input the time its own event
 * took, and all the page's work from it to the next input (the frame, the screen's work after
 * the paint, timers). `run` is given a function to call with each input's label, in the order
 * the inputs are made; a shortcut's modifier key is an input of its own.
 */
async function mainThreadCpu(page, run) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (batch) => events.push(...batch.value));
  const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
  await cdp.send('Tracing.start', {
    categories: 'devtools.timeline',
    transferMode: 'ReportEvents',
  });
  const labels = [];
  await run((label) => labels.push(label));
  await page.waitForTimeout(300);
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const timed = events.filter((e) => e.ph === 'X' && e.dur);
  const inputs = timed
    .filter((e) => e.name === 'EventDispatch' && ['keydown', 'paste'].includes(e.args?.data?.type))
    .sort((a, b) => a.ts - b.ts);
  if (inputs.length !== labels.length) {
    throw new Error(`${inputs.length} input events traced for ${labels.length} inputs`);
  }
  const thread = `${inputs[0]?.pid}:${inputs[0]?.tid}`;
  // The page thread's tasks, each once (not the events nested in them).
  const tasks = [];
  let end = 0;
  for (const e of timed.filter((e) => `${e.pid}:${e.tid}` === thread).sort((a, b) => a.ts - b.ts)) {
    if (e.ts >= end) {
      tasks.push(e);
      end = e.ts + e.dur;
    }
  }
  const cpu = (e) => (e.tdur ?? e.dur) / 1000;
  const byLabel = new Map();
  inputs.forEach((input, i) => {
    const next = inputs[i + 1]?.ts ?? Infinity;
    const all = tasks
      .filter((t) => t.ts >= input.ts && t.ts < next)
      .reduce((a, t) => a + cpu(t), 0);
    if (!byLabel.has(labels[i])) byLabel.set(labels[i], { own: [], all: [] });
    byLabel.get(labels[i]).own.push(cpu(input));
    byLabel.get(labels[i]).all.push(all);
  });
  return byLabel;
}

/**
 * Structural edits at the middle element of the script: the caret in the middle of its text,
 * Enter splits it and Backspace joins the halves again; a letter typed there; a 20-element
 * scene pasted and the paste undone. Each sample is keystroke (or paste) to paint.
 */
async function structuralEdits(extraArgs, { rounds, pastes, cpuRounds = 0 }) {
  const { app, page, elements } = await scriptEditor(extraArgs, { middle: true });
  try {
    await page.evaluate(() => {
      window.__events = [];
      // Event Timing reports every interaction of 16 ms or more (in steps of 8 ms).
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.name === 'keydown') window.__events.push(entry);
        }
      }).observe({ type: 'event', durationThreshold: 16, buffered: true });
      window.__keys = [];
      window.addEventListener(
        'keydown',
        (event) => {
          if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) {
            window.__keys.push(event.timeStamp);
          }
        },
        true,
      );
    });
    const presses = [];
    const press = async (key, label) => {
      presses.push(label);
      await page.keyboard.press(key);
      await page.waitForTimeout(30);
    };
    const round = async (record) => {
      await press('Enter', record ? 'Enter' : null);
      await press('Backspace', record ? 'Backspace joining two elements' : null);
      await press('x', record ? 'typed letter' : null);
      await press('Backspace', null);
    };
    for (let i = 0; i < 10; i++) await round(false);
    for (let i = 0; i < rounds; i++) await round(true);
    await page.waitForTimeout(200);
    const pasteSamples = [];
    for (let i = 0; i < pastes; i++) {
      pasteSamples.push(
        await page.evaluate(
          (text) =>
            new Promise((done) => {
              const data = new DataTransfer();
              data.setData('text/plain', text);
              const target = document.querySelector('.ProseMirror');
              const start = performance.now();
              target.dispatchEvent(
                new ClipboardEvent('paste', {
                  clipboardData: data,
                  bubbles: true,
                  cancelable: true,
                }),
              );
              requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
            }),
          kPastedScene,
        ),
      );
      await page.waitForTimeout(30);
      await press('Control+z', i < 3 ? null : 'undo of the paste');
    }
    await page.waitForTimeout(300);
    const { samples, keys, events } = await page.evaluate(() => ({
      samples: window.__samples,
      keys: window.__keys,
      events: window.__events.map((e) => ({ start: e.startTime, duration: e.duration })),
    }));
    const byLabel = new Map();
    samples.forEach((ms, i) => {
      const label = presses[i];
      if (!label) return;
      if (!byLabel.has(label)) byLabel.set(label, { samples: [], durations: [] });
      byLabel.get(label).samples.push(ms);
      // Interactions shorter than Event Timing's threshold are not reported: under 16 ms.
      const event = events.find((e) => Math.abs(e.start - keys[i]) < 1);
      byLabel.get(label).durations.push(event ? event.duration : 0);
    });
    byLabel.set('pasting a 20-element scene', { samples: pasteSamples.slice(3), durations: [] });
    if (samples.length !== presses.length) {
      throw new Error(`${samples.length} samples for ${presses.length} key presses`);
    }
    const cpu =
      cpuRounds === 0
        ? null
        : await mainThreadCpu(page, async (input) => {
            const key = async (key, label) => {
              if (key.includes('+')) input('modifier');
              input(label);
              await page.keyboard.press(key);
              await page.waitForTimeout(30);
            };
            for (let i = 0; i < cpuRounds; i++) {
              await key('Enter', 'Enter');
              await key('Backspace', 'Backspace joining two elements');
              await key('x', 'typed letter');
              await key('Backspace', 'Backspace in an element');
            }
            for (let i = 0; i < cpuRounds / 2; i++) {
              input('pasting a 20-element scene');
              await page.evaluate((text) => {
                const data = new DataTransfer();
                data.setData('text/plain', text);
                document.querySelector('.ProseMirror').dispatchEvent(
                  new ClipboardEvent('paste', {
                    clipboardData: data,
                    bubbles: true,
                    cancelable: true,
                  }),
                );
              }, kPastedScene);
              await page.waitForTimeout(60);
              await key('Control+z', 'undo of the paste');
              await page.waitForTimeout(30);
            }
          });
    return { elements, byLabel, cpu };
  } finally {
    await app.stop();
  }
}

/**
 * Opening the reference script: imported as a file, then again from the library. Each gives
 * the time from the request to the first page of text painted, to the whole script drawn,
 * the longest task on the page's thread meanwhile, and a key typed as soon as the text shows.
 */
async function opening(extraArgs) {
  const app = await startApp({ extraArgs });
  const { page } = await openPage(app);
  try {
    await recordKeystrokes(page);
    const open = async (start) => {
      const painted = await page.evaluate(
        ({ start, text }) =>
          new Promise((done) => {
            window.__long = [];
            window.__longObserver = new PerformanceObserver((list) =>
              window.__long.push(...list.getEntries()),
            );
            window.__longObserver.observe({ type: 'longtask' });
            const t0 = performance.now();
            window.__openedAt = t0;
            if (start === 'import') {
              window.dispatchEvent(
                new CustomEvent('fennel:shell', {
                  detail: { type: 'open-fountain', payload: { name: 'feature.fountain', text } },
                }),
              );
            } else {
              document.querySelector('.recent-card .card-open').click();
            }
            // Found by a frame's callback, the first page is painted by that frame: the task
            // after it is the time. Found before any frame, it waits for the next one.
            const painted = () => done(performance.now() - t0);
            const check = (inFrame) => {
              if (document.querySelector('.screen.editor .ProseMirror .el')) {
                if (inFrame) setTimeout(painted, 0);
                else requestAnimationFrame(() => setTimeout(painted, 0));
              } else {
                requestAnimationFrame(() => check(true));
              }
            };
            check(false);
          }),
        { start, text },
      );
      await page.evaluate(() => (window.__samples = []));
      await page.keyboard.press('a');
      const result = await page.evaluate(
        () =>
          new Promise((done) => {
            const t0 = window.__openedAt;
            const check = () => {
              if (document.querySelector('[data-status="opening"]')) return setTimeout(check, 20);
              const opened = performance.now() - t0;
              setTimeout(() => {
                window.__longObserver.disconnect();
                const longest = Math.max(0, ...window.__long.map((task) => task.duration));
                done({ opened, longest, key: window.__samples[0] });
              }, 1000);
            };
            check();
          }),
      );
      return { painted, ...result };
    };
    const imported = await open('import');
    await page.waitForTimeout(1000);
    await page.getByRole('navigation').getByRole('button', { name: 'Scripts' }).click();
    await page.getByRole('heading', { name: 'Scripts', level: 1 }).waitFor();
    await page.waitForTimeout(500);
    const fromLibrary = await open('library');
    return { imported, fromLibrary };
  } finally {
    await app.stop();
  }
}

const kCpuLabels = {
  'Backspace joining two elements': 'Backspace join',
  'Backspace in an element': 'Backspace in text',
  'pasting a 20-element scene': 'paste of the scene',
};

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const row = (name, value, budget = '') =>
  console.log(`${name.padEnd(52)} ${value.padStart(18)}   ${budget}`);
const pair = (m) => `${m.median.toFixed(2)} / ${m.p95.toFixed(2)} ms`;

// FENNEL_BENCH_ONLY=edits runs the opening and editing rows alone, =open the opening rows,
// =keys the keystroke rows.
const only = process.env.FENNEL_BENCH_ONLY;
const editsOnly = only === 'edits' || only === 'open';
if (!editsOnly) {
  const unpaced = await measure(() => scriptEditor(kUnpacedFrames));
  const revising = await measure(() => scriptEditor(kUnpacedFrames, { revision: true }));
  const inCue = await measure(() => scriptEditor(kUnpacedFrames, { type: 'character' }));
  const finding = await measure(() => scriptEditor(kUnpacedFrames, { find: 'the' }));
  const paced = await measure(() => scriptEditor([]));
  const floor = await measure(emptyPage);
  // The budgeted rows' own floor: without the wait for the display's refresh, a few ms.
  const unpacedFloor = await measure(() => emptyPage(kUnpacedFrames));
  console.log(
    `\neditor, ${unpaced.elements} elements, ${unpaced.pages}, ${unpaced.count} keystrokes (Chromium)`,
  );
  row('keystroke to paint, median', `${unpaced.median.toFixed(2)} ms`);
  row('keystroke to paint, p95', `${unpaced.p95.toFixed(2)} ms`, `budget ${kBudgetMs} ms`);
  row('  revision mode on, median / p95', pair(revising), `budget ${kBudgetMs} ms`);
  row('  floor: an empty editable page, median / p95', pair(unpacedFloor));
  row('  typing a cue, suggestions on show, median / p95', pair(inCue), `budget ${kBudgetMs} ms`);
  row('  find bar open on "the", median / p95', pair(finding), `budget ${kBudgetMs} ms`);
  row('at the display frame rate, median / p95', pair(paced));
  row('  floor: an empty editable page, median / p95', pair(floor));
}
if (only === 'keys') process.exit(0);
const opened = await opening(kUnpacedFrames);
console.log('\nopening the reference script (Chromium)');
for (const [how, m] of [
  ['imported as a file', opened.imported],
  ['from the library', opened.fromLibrary],
]) {
  row(
    `${how}: first page painted`,
    `${m.painted.toFixed(0)} ms`,
    `budget ${kFirstPageBudgetMs} ms`,
  );
  row(
    `  longest task while it opens`,
    `${m.longest.toFixed(0)} ms`,
    `budget ${kLongTaskBudgetMs} ms`,
  );
  row(`  all of it drawn`, `${m.opened.toFixed(0)} ms`);
  row(`  a key typed at once, to paint`, `${m.key?.toFixed(2) ?? '—'} ms`);
}
if (only !== 'open') {
  const edits = await structuralEdits(kUnpacedFrames, { rounds: 60, pastes: 33, cpuRounds: 24 });
  const real = await structuralEdits([], { rounds: 40, pastes: 0 });
  console.log(`\nediting in the middle of the script, ${edits.elements} elements (Chromium)`);
  for (const [label, { samples }] of edits.byLabel) {
    const m = { median: quantile(samples, 0.5), p95: quantile(samples, 0.95) };
    row(`${label}, median / p95 (${samples.length})`, pair(m), `budget ${kBudgetMs} ms`);
  }
  // Thread time rather than time passed: on a machine busy with other work these stay put
  // while the figures above grow with the wait for a core.
  console.log('  main-thread CPU per input, median (Chromium trace thread time)');
  for (const [label, { own, all }] of edits.cpu) {
    if (label === 'modifier') continue;
    const m = (values) => quantile(values, 0.5).toFixed(2);
    row(`    ${kCpuLabels[label] ?? label}, event / to next input`, `${m(own)} / ${m(all)} ms`);
  }
  const enter = real.byLabel.get('Enter').durations;
  const enterP95 = quantile(enter, 0.95);
  row(
    `Enter, Event Timing duration p95 (${enter.length}, display rate)`,
    enterP95 === 0 ? 'under 16 ms' : `${enterP95} ms`,
    `budget ${kEventBudgetMs} ms`,
  );
}
