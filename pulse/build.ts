/**
 * Makes the self-contained dashboard page: pulse.html with the dashboard's code inlined as its
 * one script, so the page needs no other file from the site.
 */
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';

const kMarker = '<!-- dashboard script -->';

export function dashboardHtml(root: string): string {
  const folder = join(root, 'pulse');
  const html = readFileSync(join(folder, 'pulse.html'), 'utf8');
  const source = readFileSync(join(folder, 'dashboard.ts'), 'utf8');
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: {
      target: ts.ScriptTarget.ES2022,
      module: ts.ModuleKind.CommonJS,
      removeComments: true,
    },
  });
  // The module's exports stay inside the function; only the start call reaches the page.
  const script =
    '(function () {\nvar exports = {};\n' + outputText + '\nexports.startDashboard(window);\n})();';
  if (!html.includes(kMarker)) throw new Error('pulse.html has lost its script marker');
  return html.replace(kMarker, () => `<script>\n${script}\n</script>`);
}
