// @vitest-environment node
// The native command and the WebAssembly module are the same engine compiled twice:
// every corpus file, converted to every format by both, must give the same text.

import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  analyzeScript,
  buildRecord,
  initEngineForNode,
  openText,
  writeFdxDocument,
  writeFountainFile,
  writePlainText,
  writeProjectFile,
  type ScriptDocument,
} from './index';

const root = resolve(import.meta.dirname, '../../..');
// FENNEL_BIN points at another build of the command (an engineer's own build folder).
const fennel = process.env.FENNEL_BIN ?? join(root, 'build/bin/fennel');
const corpusDir = join(root, 'tests/corpus');
const corpus = readdirSync(corpusDir).filter((name) => /\.(fountain|fdx|fennel|txt)$/.test(name));

function native(input: string, format: string, numbers: boolean): string {
  const args = ['convert', input, '-', '--to', format, ...(numbers ? ['--numbers'] : [])];
  return execFileSync(fennel, args, { encoding: 'utf8' });
}

// Fresh element ids are random on both sides; ids the input carried must match exactly.
function maskFreshIds(text: string, input: string): string {
  return text.replace(/"id":"([0-9a-z]{10})"/g, (whole, id: string) =>
    input.includes(`"${id}"`) ? whole : '"id":"<fresh>"',
  );
}

// The fields a conversion takes from the moment and the random source, not from the input.
function lineValue(text: string, key: string): string {
  const match = new RegExp(`^  "${key}": "([^"]*)",$`, 'm').exec(text);
  if (!match) throw new Error(`no ${key} line`);
  return match[1];
}

type Writer = (doc: ScriptDocument, numbers: boolean, nativeText: string) => string;

const writers: Record<string, Writer> = {
  fountain: (doc, numbers) => writeFountainFile(doc, numbers),
  fdx: (doc) => writeFdxDocument(doc),
  txt: (doc, numbers) => writePlainText(doc, numbers),
  json: (doc) => JSON.stringify(doc) + '\n',
  fennel: (doc, _numbers, nativeText) =>
    writeProjectFile(
      doc,
      lineValue(nativeText, 'id'),
      undefined,
      lineValue(nativeText, 'modified'),
    ),
};

beforeAll(async () => {
  const wasm = join(
    process.env.FENNEL_WASM_BUILD ?? join(root, 'build/wasm'),
    'core/fennel_core.wasm',
  );
  for (const built of [wasm, fennel]) {
    if (!existsSync(built)) throw new Error(`${built} is missing: run make build first`);
  }
  await initEngineForNode(readFileSync(wasm));
});

describe('native and WebAssembly give the same output', () => {
  it('has a corpus of every input kind', () => {
    const kinds = new Set(corpus.map((name) => name.slice(name.lastIndexOf('.'))));
    expect([...kinds].sort()).toEqual(['.fdx', '.fennel', '.fountain']);
  });

  describe.each(corpus)('%s', (name) => {
    const path = join(corpusDir, name);
    // The page reads a chosen file as UTF-8 without its byte-order mark, as TextDecoder does.
    const text = new TextDecoder().decode(readFileSync(path));

    it.each(
      Object.keys(writers).flatMap((format) =>
        format === 'fountain' || format === 'txt'
          ? [
              [format, false],
              [format, true],
            ]
          : [[format, false]],
      ) as [string, boolean][],
    )('as %s (scene numbers %s)', (format, numbers) => {
      const opened = openText(basename(path), text);
      if (!opened.ok) throw new Error(opened.message);
      const nativeText = native(path, format, numbers);
      const wasmText = writers[format](opened.document, numbers, nativeText);
      expect(maskFreshIds(wasmText, text)).toBe(maskFreshIds(nativeText, text));
    });
  });

  // Records are written by the engine as text: in the module too, that text must be exactly
  // what JSON.stringify gives (numbers of carried keys, escapes, key order).
  it.each(corpus)('builds the library record of %s as JSON.stringify would', (name) => {
    const opened = openText(name, readFileSync(join(corpusDir, name), 'utf8'));
    if (!opened.ok) throw new Error(opened.message);
    const record = buildRecord('id', opened.document, '2026-08-09T10:00:00.000Z');
    expect(JSON.stringify(JSON.parse(record))).toBe(record);
  });

  // The panel's figures and the command's are one computation; the command adds the
  // printed lengths, which need the layout engine.
  it.each(corpus)('analyses %s as the command does', (name) => {
    const path = join(corpusDir, name);
    const opened = openText(name, readFileSync(path, 'utf8'));
    if (!opened.ok) throw new Error(opened.message);
    const nativeText = execFileSync(fennel, ['analyze', path, '--json'], { encoding: 'utf8' });
    const withoutLengths = nativeText.replace(/,"eighths":\d+/g, '');
    const { elements, revisions } = opened.document;
    expect(JSON.stringify(analyzeScript(elements, revisions)) + '\n').toBe(withoutLengths);
  });

  it('rejects an unreadable project file with the same message', () => {
    const dir = mkdtempSync(join(tmpdir(), 'fennel-equivalence-'));
    try {
      const path = join(dir, 'MyScript.FENNEL');
      writeFileSync(path, '{"format":"fennel","version":2,"script":[]}');
      const opened = openText('MyScript.FENNEL', readFileSync(path, 'utf8'));
      expect(opened.ok).toBe(false);
      const run = spawnSync(fennel, ['convert', path, '-', '--to', 'json'], { encoding: 'utf8' });
      expect(run.status).toBe(1);
      expect(run.stdout).toBe('');
      expect(run.stderr).toContain(opened.ok ? '<opened>' : opened.message);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
