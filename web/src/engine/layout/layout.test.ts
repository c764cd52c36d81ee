// @vitest-environment node
// The layout module and the native command are the same engine compiled twice: for every
// corpus script they must write the very same PDF bytes.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { initEngineForNode, openText } from '../index';
import type { LayoutModule } from './module';
import {
  createEngine,
  FONT_FILES,
  inProcessChannel,
  scriptFields,
  type LayoutEngine,
} from './index';

const root = resolve(import.meta.dirname, '../../../..');
// A private build folder may stand in for the shared one.
const wasmBuild = process.env.FENNEL_WASM_BUILD ?? join(root, 'build/wasm');
const fennel = process.env.FENNEL_PROGRAM ?? join(root, 'build/bin/fennel');
const fontDir = join(root, 'build/fonts');
const corpusDir = join(root, 'tests/corpus');
const corpus = readdirSync(corpusDir).filter((name) => /\.(fountain|fdx|fennel)$/.test(name));

async function loadModule(): Promise<LayoutModule> {
  const factory = (await import(
    pathToFileURL(join(wasmBuild, 'layout/fennel_layout.mjs')).href
  )) as { default: (options: { wasmBinary: Uint8Array }) => Promise<unknown> };
  const wasmBinary = readFileSync(join(wasmBuild, 'layout/fennel_layout.wasm'));
  return (await factory.default({ wasmBinary })) as LayoutModule;
}

const loadFont = async (name: string) => readFileSync(join(fontDir, name));

let engine: LayoutEngine;
let work: string;

beforeAll(async () => {
  for (const built of [join(wasmBuild, 'layout/fennel_layout.wasm'), fennel]) {
    if (!existsSync(built)) throw new Error(`${built} is missing: run make build first`);
  }
  await initEngineForNode(readFileSync(join(root, 'build/wasm/core/fennel_core.wasm')));
  engine = await createEngine(loadFont, inProcessChannel(loadModule));
  work = mkdtempSync(join(tmpdir(), 'fennel-pdf-'));
});

afterAll(() => {
  engine?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// With them, a script written with Fountain's presentation marks, which draws with the
// emphasis faces the engine asks for when it meets them.
const printed = [
  ...corpus.map((name) => `tests/corpus/${name}`),
  'layout/tests/pdf_marks.fountain',
];

describe('native and WebAssembly write the same PDF', () => {
  it.each(
    printed.flatMap((script) => [
      [script, false, 'letter'] as const,
      [script, true, 'letter'] as const,
      [script, false, 'a4'] as const,
    ]),
  )('%s (scene numbers %s, %s)', async (script, numbers, paper) => {
    const path = join(root, script);
    const name = basename(path);
    const opened = openText(basename(path), new TextDecoder().decode(readFileSync(path)));
    if (!opened.ok) throw new Error(opened.message);
    const { title, titlePage, elements } = opened.document;

    // Uncompressed, so that a difference shows as text; compressed, so that the
    // compressor is the same on both sides too.
    for (const compress of [false, true]) {
      const out = join(work, `${name}.${numbers}.${paper}.${compress}.pdf`);
      const flags = [
        ...(numbers ? ['--numbers'] : []),
        ...(compress ? [] : ['--no-compress']),
        ...(paper === 'letter' ? [] : ['--paper', paper]),
      ];
      execFileSync(fennel, ['convert', path, out, ...flags]);
      const wasm = await engine.pdf(elements, {
        title,
        titlePage,
        numbers,
        compress,
        paper,
        ...scriptFields(opened.document),
      });
      const native = readFileSync(out);
      expect(Buffer.from(wasm).toString('latin1')).toBe(native.toString('latin1'));
    }
  });
});

it.each(corpus)('paginates %s as the full layout breaks its pages', async (name) => {
  const path = join(corpusDir, name);
  const opened = openText(name, readFileSync(path, 'utf8'));
  if (!opened.ok) throw new Error(opened.message);
  const { elements } = opened.document;
  const full = await engine.layout(elements, { numbers: true });
  expect(await engine.paginate(elements, { numbers: true })).toEqual({
    pages: full.pages.map(({ number, firstElement }) => ({ number, firstElement })),
    pageOf: full.pageOf,
    // Scene lengths as the command measures them natively.
    eighths: (
      JSON.parse(execFileSync(fennel, ['analyze', path, '--json'], { encoding: 'utf8' })) as {
        scenes: { eighths: number }[];
      }
    ).scenes.map((scene) => scene.eighths),
  });
});

describe('createEngine', () => {
  it('asks for the three fonts in the order latin, Malayalam, Tamil', async () => {
    const asked: string[] = [];
    const second = await createEngine(async (name) => {
      asked.push(name);
      return loadFont(name);
    }, inProcessChannel(loadModule));
    second.close();
    expect(asked).toEqual([FONT_FILES.latin, FONT_FILES.ml, FONT_FILES.ta]);
  });

  it("fails with the loader's message and with bytes that are no font", async () => {
    const failing = async (name: string) => {
      if (name === FONT_FILES.ml) throw new Error(`could not load ${name}`);
      return loadFont(name);
    };
    await expect(createEngine(failing, inProcessChannel(loadModule))).rejects.toThrow(
      'could not load NotoSansMalayalam-Regular.ttf',
    );
    const garbage = async (name: string) =>
      name === FONT_FILES.ta ? new Uint8Array([1, 2, 3]) : loadFont(name);
    await expect(createEngine(garbage, inProcessChannel(loadModule))).rejects.toThrow(
      'could not load NotoSansTamil-Regular.ttf',
    );
  });

  it('lays out, and remembers the scripts it has no font for', async () => {
    const fresh = await createEngine(loadFont, inProcessChannel(loadModule));
    try {
      const elements = [
        { type: 'scene_heading' as const, text: 'int. kitchen - day' },
        { type: 'action' as const, text: 'שלום' },
      ];
      const result = await fresh.layout(elements);
      expect(result.pageOf).toEqual([1, 1]);
      expect(result.pages[0].lines.map((line) => line.y)).toEqual([72, 96]);
      expect(result.pages[0].lines[0].words.map((word) => word.text)).toEqual([
        'INT.',
        'KITCHEN',
        '-',
        'DAY',
      ]);
      expect(await fresh.paginate(elements)).toEqual({
        pages: [{ number: 1, firstElement: 0 }],
        pageOf: [1, 1],
        eighths: [1],
      });
      expect(await fresh.missingScripts()).toEqual(['Hebrew']);
      const pdf = await fresh.pdf(elements, { compress: false });
      expect(new TextDecoder().decode(pdf.subarray(0, 8))).toBe('%PDF-1.7');
    } finally {
      fresh.close();
    }
  });

  it('answers a repeated PDF request with the same file, and a changed one afresh', async () => {
    const scene = (line: string) => [
      { type: 'scene_heading' as const, text: 'INT. BOATHOUSE - NIGHT' },
      { type: 'action' as const, text: line },
    ];
    const first = await engine.pdf(scene('Rain on the tin roof.'), { title: 'Boats' });
    const again = await engine.pdf(scene('Rain on the tin roof.'), { title: 'Boats' });
    expect(Buffer.from(again).equals(Buffer.from(first))).toBe(true);
    // Any change of the elements or the options is a new file, as a fresh engine writes it.
    const changes = [
      [scene('Rain on the tin roof!'), { title: 'Boats' }],
      [scene('Rain on the tin roof.'), { title: 'Boats', numbers: true }],
    ] as const;
    const fresh = await createEngine(loadFont, inProcessChannel(loadModule));
    try {
      for (const [elements, options] of changes) {
        const changed = Buffer.from(await engine.pdf(elements, options));
        expect(changed.equals(Buffer.from(first))).toBe(false);
        expect(changed.equals(Buffer.from(await fresh.pdf(elements, options)))).toBe(true);
      }
    } finally {
      fresh.close();
    }
  });

  it('writes a long script edited between exports as a fresh engine does', async () => {
    const beats = Array.from({ length: 150 }, (_, i) => ({
      type: 'action' as const,
      text: `Rain on the roof, beat ${i}.`,
    }));
    const typed = (elements: typeof beats, at: number, letters: string) =>
      elements.map((element, i) =>
        i === at ? { ...element, text: element.text + letters } : element,
      );
    // Typing at the end, then in the middle (every later page moves), with the editor's
    // pagination between exports.
    const edits = [typed(beats, 149, 'a'), typed(typed(beats, 149, 'a'), 40, ' Thunder, far off.')];
    await engine.pdf(beats, { title: 'Monsoon' });
    for (const elements of edits) {
      await engine.paginate(elements);
      const again = Buffer.from(await engine.pdf(elements, { title: 'Monsoon' }));
      const fresh = await createEngine(loadFont, inProcessChannel(loadModule));
      try {
        expect(again.equals(Buffer.from(await fresh.pdf(elements, { title: 'Monsoon' })))).toBe(
          true,
        );
      } finally {
        fresh.close();
      }
    }
  });

  it('tells each script page as a PDF lays it out, before the file is done', async () => {
    const elements = Array.from({ length: 120 }, (_, i) => ({
      type: 'action' as const,
      text: `Rain on the roof, beat ${i}.`,
    }));
    const told: number[] = [];
    await engine.pdf(elements, { title: 'Monsoon' }, (page) => told.push(page));
    const pages = (await engine.paginate(elements)).pages.filter((page) => page.number >= 1);
    expect(pages.length).toBeGreaterThan(2);
    expect(told).toEqual(pages.map((_, i) => i + 1));
  });

  it('fetches the font of another script once, when a text first needs it', async () => {
    const asked: string[] = [];
    const fresh = await createEngine(async (name) => {
      asked.push(name);
      if (name === FONT_FILES.kn) throw new Error(`could not load ${name}`);
      return loadFont(name);
    }, inProcessChannel(loadModule));
    try {
      await fresh.paginate([{ type: 'action', text: 'Rain. மழை. മഴ.' }]);
      expect(asked).toEqual([FONT_FILES.latin, FONT_FILES.ml, FONT_FILES.ta]);

      const hindi = [{ type: 'dialogue' as const, text: 'नमस्ते, ਸਤਿ ಕನ್ನಡ' }];
      const line = (await fresh.layout(hindi)).pages[0].lines[0];
      expect(line.fonts).toEqual(['hi', 'latin', 'pa']);
      expect(line.height).toBe(14);
      // Kannada could not be had: its word is Courier Prime's boxes, and it is named.
      expect(line.words[2].fonts).toEqual(['latin']);
      expect(await fresh.missingScripts()).toEqual(['Kannada']);
      const pdf = await fresh.pdf(hindi, { title: 'ગુજરાતી' });
      expect(new TextDecoder().decode(pdf.subarray(0, 8))).toBe('%PDF-1.7');
      await fresh.layout(hindi);
      expect(asked.slice(3).sort()).toEqual(
        [FONT_FILES.hi, FONT_FILES.pa, FONT_FILES.kn, FONT_FILES.gu].sort(),
      );
    } finally {
      fresh.close();
    }
  });
});

// An engine that is refused every other script's font lays a script out as the engine did
// before it carried them; a script that uses none of their scripts must not move at all.
// Courier Prime's own faces print emphasis (a Final Draft file's bold run among them).
it.each(corpus)('lays %s out as an engine without the other fonts does', async (name) => {
  const opened = openText(name, readFileSync(join(corpusDir, name), 'utf8'));
  if (!opened.ok) throw new Error(opened.message);
  const { elements } = opened.document;
  const without = await createEngine(async (file) => {
    const faces = [
      FONT_FILES['latin-italic'],
      FONT_FILES['latin-bold'],
      FONT_FILES['latin-bold-italic'],
    ];
    if (![FONT_FILES.latin, FONT_FILES.ml, FONT_FILES.ta, ...faces].includes(file)) {
      throw new Error(file);
    }
    return loadFont(file);
  }, inProcessChannel(loadModule));
  try {
    const usesOthers = /[\u0900-\u0B7F\u0C00-\u0CFF]/u.test(JSON.stringify(elements));
    for (const numbers of [false, true]) {
      const mine = await engine.layout(elements, { numbers });
      const theirs = await without.layout(elements, { numbers });
      if (usesOthers) expect(mine).not.toEqual(theirs);
      else expect(mine).toEqual(theirs);
    }
  } finally {
    without.close();
  }
});
