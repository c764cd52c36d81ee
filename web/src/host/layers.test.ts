// @vitest-environment node
// The page's folders import downward only: the frame builds on the subsystems (editor,
// safety, export), and they and the host below them never reach back up into the frame.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const kSrc = resolve(import.meta.dirname, '..');
const kBelowFrame = ['editor', 'safety', 'export', 'host', 'engine'];

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name));
}

/** The folder under web/src each relative import of the file lands in. */
function importedFolders(file: string): string[] {
  const text = readFileSync(file, 'utf8');
  const specifiers = [...text.matchAll(/(?:from|import)\s*\(?\s*'(\.{1,2}\/[^']*)'/g)];
  return specifiers.map((m) => relative(kSrc, resolve(dirname(file), m[1]!)).split(/[\\/]/)[0]!);
}

describe('imports point downward', () => {
  it.each(kBelowFrame)('%s imports nothing of the frame', (folder) => {
    const upward = sources(join(kSrc, folder)).flatMap((file) =>
      importedFolders(file)
        .filter((target) => target === 'frame' || target === 'main.tsx')
        .map(() => relative(kSrc, file)),
    );
    expect(upward).toEqual([]);
  });

  it('the host imports none of the subsystems', () => {
    const upward = sources(join(kSrc, 'host')).filter((file) =>
      importedFolders(file).some((target) =>
        ['editor', 'safety', 'export', 'frame'].includes(target),
      ),
    );
    expect(upward.map((file) => relative(kSrc, file))).toEqual([]);
  });
});
