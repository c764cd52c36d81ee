// @vitest-environment jsdom
// The spelling plug-in against the real spelling module: answers come back from the worker
// after the writer has gone on typing, and must still underline the words they name.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { beforeAll, expect, it, vi } from 'vitest';
import type { Speller } from '../engine/spelling/index';
import { createSpeller, inProcessChannel } from '../engine/spelling/index';
import type { SpellingModule } from '../engine/spelling/module';
import { SpellingService } from '../engine/spelling/service';
import { kSpellPauseMs, spellingDecorations, type SpellingContext } from './spelling';
import { cursorAt, el, makeEditor, press, startEngine, type } from './testing';

/** The speller the plug-in reaches; its answers wait until the test lets them through. */
const held = vi.hoisted(() => ({
  real: null as Speller | null,
  gate: Promise.resolve(),
  open: () => {},
  sent: 0,
  /** How many elements each check carried. */
  sizes: [] as number[],
}));
vi.mock('../engine/spelling/index', async (importOriginal) => {
  const real = await importOriginal<typeof import('../engine/spelling/index')>();
  const speller: Speller = {
    check: async (...args) => {
      held.sent++;
      held.sizes.push(args[0].length);
      const answer = await held.real!.check(...args);
      await held.gate;
      return answer;
    },
    suggest: (...args) => held.real!.suggest(...args),
    close: () => {},
  };
  return { ...real, speller: () => speller };
});

const hold = () => {
  held.gate = new Promise((open) => (held.open = open));
};

const root = resolve(import.meta.dirname, '../../..');

beforeAll(async () => {
  await startEngine();
  const wasm = join(root, 'build/wasm/spelling');
  const factory = (await import(pathToFileURL(join(wasm, 'fennel_spelling.mjs')).href)) as {
    default: (options: { wasmBinary: Uint8Array }) => Promise<unknown>;
  };
  const wasmBinary = readFileSync(join(wasm, 'fennel_spelling.wasm'));
  const service = new SpellingService(
    async () => (await factory.default({ wasmBinary })) as SpellingModule,
    async (key) => ({
      aff: readFileSync(join(root, 'build/dictionaries', `${key}.aff`)),
      dic: readFileSync(join(root, 'build/dictionaries', `${key}.dic`)),
    }),
  );
  held.real = createSpeller(inProcessChannel(service));
});

const context = (): SpellingContext => ({
  english: 'en_US',
  title: '',
  titlePage: null,
  words: [],
  addWord: () => {},
});

const underlined = (editor: ReturnType<typeof makeEditor>) => {
  const { state } = editor.view;
  return (spellingDecorations(state)?.find() ?? []).map((d) => state.doc.textBetween(d.from, d.to));
};

const until = async (check: () => boolean, what: string) => {
  for (let i = 0; i < 200 && !check(); i++) await new Promise((r) => setTimeout(r, 25));
  expect(check(), what).toBe(true);
};

it('draws an answer where its words went while the writer kept typing', async () => {
  hold();
  const editor = makeEditor(
    [
      el('scene_heading', 'INT. PALLIKKARA HOUSE - NIGHT'),
      el('action', 'A recieved letter.'),
      el('character', 'AARUSHI'),
      el('dialogue', 'Wait, അമ്മെ!'),
    ],
    { spelling: context },
  );
  await until(() => held.sent > 0, 'the script sent to the speller');
  // Typed before the answer arrives: every position after it moves.
  cursorAt(editor, 1, 0);
  type(editor, 'Then ');
  held.open();
  await until(() => underlined(editor).length === 2, 'two words underlined');
  expect(underlined(editor)).toEqual(['recieved', 'അമ്മെ']);

  // The element being typed is checked again once the writer pauses.
  cursorAt(editor, 1, -1);
  type(editor, ' Wrnog');
  expect(underlined(editor)).toEqual(['recieved', 'അമ്മെ']);
  await new Promise((r) => setTimeout(r, kSpellPauseMs + 50));
  await until(() => underlined(editor).length === 3, 'the typed word checked');
  expect(underlined(editor)).toEqual(['recieved', 'Wrnog', 'അമ്മെ']);
  editor.destroy();
}, 60_000);

it('checks only the elements a split changed, and the whole script when a name changed', async () => {
  const script = [
    el('scene_heading', 'INT. PALLIKKARA HOUSE - NIGHT'),
    el('action', 'A letter on the table.'),
    el('character', 'AARUSHI'),
    el('dialogue', 'Wait for me.'),
  ];
  held.sizes = [];
  const editor = makeEditor(script, { spelling: context });
  await until(() => held.sizes.length > 0, 'the first pass sent');
  const pause = () => new Promise((r) => setTimeout(r, kSpellPauseMs + 50));
  await pause();
  held.sizes = [];

  // Enter in the middle of the action, and a misspelt word in its second half.
  cursorAt(editor, 1, 'A letter'.length);
  press(editor, 'Enter');
  type(editor, 'Wrnog ');
  await pause();
  await until(() => underlined(editor).includes('Wrnog'), 'the new element checked');
  expect(held.sizes).toEqual([2]);

  // A new speaker's name is never marked anywhere: everything is checked again.
  held.sizes = [];
  cursorAt(editor, 3, -1);
  type(editor, ' MEENU');
  await pause();
  await until(() => held.sizes.reduce((a, b) => a + b, 0) >= 5, 'the whole script sent');
  editor.destroy();
}, 60_000);
