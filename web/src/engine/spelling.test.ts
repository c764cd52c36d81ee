// @vitest-environment node
// Spelling is the engine's, compiled twice: the WebAssembly module handed the build's
// dictionaries must mark the same words, at the same places, with the same suggestions, as
// `fennel spell` does natively; and a script needs only the dictionaries of its own languages.

import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { beforeAll, expect, it } from 'vitest';
import {
  initEngineForNode,
  readFountainFile,
  spellCheck,
  spellExemptions,
  spellLoad,
  spellSuggest,
} from './index';

const root = resolve(import.meta.dirname, '../../..');
const fennel = process.env.FENNEL_BIN ?? join(root, 'build/bin/fennel');
const dictionaries = join(root, 'build/dictionaries');
const load = (key: string) =>
  spellLoad(
    key,
    readFileSync(join(dictionaries, `${key}.aff`), 'utf8'),
    readFileSync(join(dictionaries, `${key}.dic`), 'utf8'),
  );

beforeAll(async () => {
  await initEngineForNode(readFileSync(join(root, 'build/wasm/core/fennel_core.wasm')));
});

const script = `Title: The Backwater House
Author: Aarushi Venkatraman

INT. PALLIKKARA HOUSE - NIGHT

Aarushi finds a recieved letter in the colour box.

AARUSHI
അമ്മെ, Pallikkara is far. வீடு எங்கே?

RAVI (V.O.)
घार में है।
`;

it('marks the same words with the same suggestions as the command, loading only what is needed', () => {
  const read = readFountainFile(script);
  const exempt = spellExemptions(read.elements, read.title ?? '', read.titlePage ?? null);
  const first = spellCheck(read.elements, exempt, 'en_US');
  expect(first.misspelt).toEqual([]);
  expect(first.missing).toEqual(['en_US', 'hi', 'ml', 'ta']);
  expect(load('en_US') && load('ml') && load('hi') && load('ta')).toBe(true);
  expect(spellLoad('xx', 'SET UTF-8\n', '1\nword\n')).toBe(false);

  const check = spellCheck(read.elements, exempt, 'en_US');
  expect(check.missing).toEqual([]);
  const file = join(tmpdir(), `fennel-spell-${process.pid}.fountain`);
  writeFileSync(file, script);
  const native = spawnSync(fennel, ['spell', file, '--json'], { encoding: 'utf8' });
  rmSync(file);
  expect(native.status).toBe(0);
  const expected = (
    JSON.parse(native.stdout) as {
      element: number;
      from: number;
      to: number;
      dictionary: string;
      word: string;
      suggestions: string[];
    }[]
  ).map((m) => ({ at: [m.element, m.from, m.to, m.dictionary], suggestions: m.suggestions }));
  const wasm = check.misspelt.map((m) => {
    const word = read.elements[m[0]]!.text.slice(m[1], m[2]);
    return { at: m, suggestions: spellSuggest(m[3], word) };
  });
  expect(wasm).toEqual(expected);
  // Speakers, locations and title-page names are not among them; the misspellings are.
  expect(wasm.map((m) => read.elements[m.at[0]]!.text.slice(m.at[1], m.at[2]))).toEqual([
    'recieved',
    'colour',
    'അമ്മെ',
    'घार',
  ]);
  // Four dictionaries are read, Malayalam's five megabytes among them.
}, 120_000);
