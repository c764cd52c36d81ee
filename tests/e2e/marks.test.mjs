// A Fountain script written with presentation marks, as a writer opens it: emphasis drawn in
// Courier Prime's own faces with the marks faint, the section in the outline, and the page
// break where the script forces it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, it } from 'node:test';
import { openFountain, openPage, repo, startApp } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

it('shows the marks as styles, lists sections and breaks the page where forced', async () => {
  const { page, problems } = await openPage(app);
  const text = readFileSync(join(repo, 'layout/tests/pdf_marks.fountain'), 'utf8');
  await openFountain(page, 'ferry.fountain', text);

  const bold = page.locator('.script-page .fm-bold', { hasText: 'FADE IN:' });
  await bold.waitFor();
  assert.equal(await bold.evaluate((node) => getComputedStyle(node).fontWeight), '700');
  assert.equal(await page.locator('.script-page .fm-italic').first().textContent(), 'very');
  await page.evaluate(() => document.fonts.ready);
  assert.ok(
    await page.evaluate(() => document.fonts.check('700 12px "Courier Prime"', 'A')),
    'the bold face is not loaded',
  );

  const outline = page.locator('.outline-section');
  assert.deepEqual(await outline.locator('.outline-text').allTextContents(), [
    'ACT ONE',
    'ACT TWO',
  ]);

  // The engine's layout puts page 2 at the scene after the "====" line and the section.
  const mark = page.locator('.page-mark-label', { hasText: /^page 2$/ });
  await mark.waitFor();
  const marked = await mark.evaluate((label) => label.closest('.el')?.textContent ?? '');
  assert.match(marked, /EXT\. BACKWATERS - NIGHT/);
  await page.close();
  assert.deepEqual(problems, []);
});
