// @vitest-environment node
// Spelling the reference script in the spelling module, the code the page's spelling worker
// runs (here on Node's thread): the dictionaries handed in when the first check needs them,
// the first whole-script check (every word looked up), the checks after it (words already
// answered), and the exemptions the page reads from the whole script in the core module.
// Script: FENNEL_BENCH_SCRIPT, a Fountain file.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { bench, describe } from 'vitest';
import { initEngineForNode, readFountainFile, spellExemptions } from '../web/src/engine';
import { createSpeller, inProcessChannel } from '../web/src/engine/spelling/index';
import type { SpellingModule } from '../web/src/engine/spelling/module';
import { SpellingService } from '../web/src/engine/spelling/service';

const path = process.env.FENNEL_BENCH_SCRIPT;
if (!path) throw new Error('set FENNEL_BENCH_SCRIPT to a Fountain file');
const root = resolve(import.meta.dirname, '..');
await initEngineForNode(readFileSync(join(root, 'build/wasm/core/fennel_core.wasm')));
const { elements, title, titlePage } = readFountainFile(readFileSync(path, 'utf8'));

const row = (name: string, ms: number) =>
  console.log(`${name.padEnd(52)} ${`${ms.toFixed(1)} ms`.padStart(18)}`);

const factory = (await import(
  pathToFileURL(join(root, 'build/wasm/spelling/fennel_spelling.mjs')).href
)) as { default: (options: { wasmBinary: Uint8Array }) => Promise<unknown> };
const wasmBinary = readFileSync(join(root, 'build/wasm/spelling/fennel_spelling.wasm'));
const service = new SpellingService(
  async () => (await factory.default({ wasmBinary })) as SpellingModule,
  async (key) => ({
    aff: readFileSync(join(root, 'build/dictionaries', `${key}.aff`)),
    dic: readFileSync(join(root, 'build/dictionaries', `${key}.dic`)),
  }),
);
const speller = createSpeller(inProcessChannel(service));
const exempt = spellExemptions(elements, title ?? '', titlePage ?? null);
const first = performance.now();
const { misspelt } = await speller.check(elements, exempt, 'en_US');
row(
  `spelling: first check, ${elements.length} elements, loading ${service.loaded.join(' ')}`,
  performance.now() - first,
);
const again = performance.now();
await speller.check(elements, exempt, 'en_US');
row('spelling: whole script checked again (worker)', performance.now() - again);
console.log(`spelling: ${misspelt.length} words marked`);
// The command reads only the dictionaries the script needs, each in its process.
const command = performance.now();
execFileSync(join(root, 'build/bin/fennel'), ['spell', path], { stdio: 'ignore' });
row('fennel spell, whole process (native)', performance.now() - command);

describe(`spelling, ${elements.length} elements`, () => {
  bench('whole-script check, words already answered (worker)', async () => {
    await speller.check(elements, exempt, 'en_US');
  });
  bench('exemptions from the whole script (core module, page)', () => {
    spellExemptions(elements, title ?? '', titlePage ?? null);
  });
});
