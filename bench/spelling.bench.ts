// @vitest-environment node
// Spelling the reference script in the WebAssembly engine, as the editor does it: the
// dictionaries handed in once, the first whole-script check (every word looked up), and the
// checks after it (words already answered), and the exemptions read from the whole script.
// Script: FENNEL_BENCH_SCRIPT, a Fountain file.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { bench, describe } from 'vitest';
import {
  initEngineForNode,
  readFountainFile,
  spellCheck,
  spellExemptions,
  spellLoad,
} from '../web/src/engine';

const path = process.env.FENNEL_BENCH_SCRIPT;
if (!path) throw new Error('set FENNEL_BENCH_SCRIPT to a Fountain file');
const root = resolve(import.meta.dirname, '..');
await initEngineForNode(readFileSync(join(root, 'build/wasm/core/fennel_core.wasm')));
const { elements, title, titlePage } = readFountainFile(readFileSync(path, 'utf8'));

const row = (name: string, ms: number) =>
  console.log(`${name.padEnd(52)} ${`${ms.toFixed(1)} ms`.padStart(18)}`);
const exempt = spellExemptions(elements, title ?? '', titlePage ?? null);
const needed = spellCheck(elements, exempt, 'en_US').missing;
for (const key of needed) {
  const started = performance.now();
  spellLoad(
    key,
    readFileSync(join(root, 'build/dictionaries', `${key}.aff`), 'utf8'),
    readFileSync(join(root, 'build/dictionaries', `${key}.dic`), 'utf8'),
  );
  row(`spelling: ${key} dictionary handed in (WebAssembly)`, performance.now() - started);
}
const first = performance.now();
const { misspelt } = spellCheck(elements, exempt, 'en_US');
row(`spelling: first check, ${elements.length} elements (WebAssembly)`, performance.now() - first);
console.log(`spelling: ${misspelt.length} words marked`);
// The command reads only the dictionaries the script needs, each in its process.
const command = performance.now();
execFileSync(join(root, 'build/bin/fennel'), ['spell', path], { stdio: 'ignore' });
row('fennel spell, whole process (native)', performance.now() - command);

describe(`spelling, ${elements.length} elements`, () => {
  bench('whole-script check, words already answered', () => {
    spellCheck(elements, exempt, 'en_US');
  });
  bench('exemptions from the whole script', () => {
    spellExemptions(elements, title ?? '', titlePage ?? null);
  });
});
