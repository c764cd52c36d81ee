// @vitest-environment node
// Spelling is the engine's, compiled twice: the spelling module, handed the build's
// dictionaries, must mark the same words, at the same places, with the same suggestions, as
// `fennel spell` does natively; and a script fetches only the dictionaries of its languages.

import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { beforeAll, expect, it } from 'vitest';
import { initEngineForNode, readFountainFile, spellExemptions } from '../index';
import { createSpeller, inProcessChannel } from './index';
import type { SpellingModule } from './module';
import { SpellingService } from './service';

const root = resolve(import.meta.dirname, '../../../..');
const fennel = process.env.FENNEL_BIN ?? join(root, 'build/bin/fennel');
const wasmBuild = process.env.FENNEL_WASM_BUILD ?? join(root, 'build/wasm');
const dictionaries = join(root, 'build/dictionaries');

async function loadModule(): Promise<SpellingModule> {
  const factory = (await import(
    pathToFileURL(join(wasmBuild, 'spelling/fennel_spelling.mjs')).href
  )) as { default: (options: { wasmBinary: Uint8Array }) => Promise<unknown> };
  const wasmBinary = readFileSync(join(wasmBuild, 'spelling/fennel_spelling.wasm'));
  return (await factory.default({ wasmBinary })) as SpellingModule;
}

/** The build's dictionaries, and which were asked for. */
function service(asked: string[]): SpellingService {
  return new SpellingService(loadModule, async (key) => {
    asked.push(key);
    if (key === 'te') return null; // as if it could not be fetched
    return {
      aff: readFileSync(join(dictionaries, `${key}.aff`)),
      dic: readFileSync(join(dictionaries, `${key}.dic`)),
    };
  });
}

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

it('marks the same words with the same suggestions as the command', async () => {
  const read = readFountainFile(script);
  const exempt = spellExemptions(read.elements, read.title ?? '', read.titlePage ?? null);
  const asked: string[] = [];
  const speller = createSpeller(inProcessChannel(service(asked)));
  const check = await speller.check(read.elements, exempt, 'en_US');
  expect(check.missing).toEqual([]);
  expect(asked.sort()).toEqual(['en_US', 'hi', 'ml', 'ta']);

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
      suggestions: string[];
    }[]
  ).map((m) => ({ at: [m.element, m.from, m.to, m.dictionary], suggestions: m.suggestions }));
  const wasm = await Promise.all(
    check.misspelt.map(async (m) => ({
      at: m,
      suggestions: await speller.suggest(m[3], read.elements[m[0]]!.text.slice(m[1], m[2])),
    })),
  );
  expect(wasm).toEqual(expected);
  // Speakers, locations and title-page names are not among them; the misspellings are.
  expect(wasm.map((m) => read.elements[m.at[0]]!.text.slice(m.at[1], m.at[2]))).toEqual([
    'recieved',
    'colour',
    'അമ്മെ',
    'घार',
  ]);
}, 120_000);

it('fetches a dictionary only when a script first needs it, and one it cannot have once', async () => {
  const asked: string[] = [];
  const speller = createSpeller(inProcessChannel(service(asked)));
  const english = [{ type: 'action' as const, text: 'The recieved letter.', lang: null }];
  expect((await speller.check(english, [], 'en_US')).misspelt).toEqual([[0, 4, 12, 'en_US']]);
  expect(asked).toEqual(['en_US']);

  const telugu = [{ type: 'dialogue' as const, text: 'ఇల్లూ recieved', lang: 'te' }];
  for (let i = 0; i < 2; i++) {
    // Without the Telugu dictionary its words go unchecked; the English one is still caught.
    expect(await speller.check(telugu, [], 'en_US')).toEqual({
      misspelt: [[0, 6, 14, 'en_US']],
      missing: ['te'],
    });
  }
  expect(asked).toEqual(['en_US', 'te']);
  expect(await speller.check(english, ['recieved'], 'en_US')).toEqual({
    misspelt: [],
    missing: [],
  });
}, 60_000);
