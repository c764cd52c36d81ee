// @vitest-environment node
// The facade's own behaviour: the call boundary (text in both directions, memory
// growth, errors) and the shapes the page relies on. The rules themselves are tested
// natively beside the C++; these check that they arrive intact.

import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import * as engine from './index';
import type { Element, ScriptDocument } from './index';

const wasm = resolve(
  process.env.FENNEL_WASM_BUILD ?? resolve(import.meta.dirname, '../../../build/wasm'),
  'core/fennel_core.wasm',
);

const el = (type: Element['type'], text: string, extra: Partial<Element> = {}): Element => ({
  type,
  text,
  lang: null,
  ...extra,
});

describe('before initialisation', () => {
  it('refuses calls', () => {
    expect(engine.engineReady()).toBe(false);
    expect(() => engine.pageEstimate([])).toThrow('engine not ready');
  });
});

describe('the engine', () => {
  beforeAll(async () => {
    await engine.initEngineForNode(readFileSync(wasm));
  });

  it('carries text of every width across the boundary unchanged', () => {
    // ASCII, two- and three-byte UTF-8 (Tamil, Malayalam), four-byte (emoji), quotes,
    // backslashes and control characters that JSON escapes; a lone surrogate arrives as
    // U+FFFD, and text that merely looks like its escape stays text.
    const cases: [string, string][] = [
      ['plain', 'plain'],
      ['வணக்கம்', 'வணக்கம்'],
      ['നമസ്കാരം', 'നമസ്കാരം'],
      ['tea 🍵 time', 'tea 🍵 time'],
      ['say "hi" \\ \t\u0001 now', 'say "hi" \\ \t\u0001 now'],
      ['half \ud83c of a flag \\\udc00', 'half \ufffd of a flag \\\ufffd'],
      ['\\ud800 is text', '\\ud800 is text'],
      ['', ''],
    ];
    const body = engine.writeFountainBody(cases.map(([text]) => el('action', text)));
    const back = engine.readFountainBody(body.fountain, body.sidecar);
    expect(back.map((e) => e.text)).toEqual(cases.map(([, text]) => text));
  });

  // The module starts with 4 MiB; this call's copies of the text need more, so memory
  // grows mid-call and the reply must be read from the new buffer.
  it('survives a call that grows memory', { timeout: 60_000 }, () => {
    const line = 'A long action line that repeats. '.repeat(24);
    const text = Array.from({ length: 1500 }, (_, i) => `!${i} ${line}`).join('\n\n');
    expect(text.length).toBeGreaterThan(1_000_000);
    const read = engine.readFountainFile(text);
    expect(read.elements).toHaveLength(1500);
    expect(read.elements[1499].text).toBe(`1499 ${line.trim()}`);
    expect(engine.readFountainFile('.INT. ROOM').elements[0].text).toBe('INT. ROOM');
  });

  it('keeps languages and dual marks through the body writer and reader', () => {
    const elements = [
      el('scene_heading', 'INT. KITCHEN'),
      el('character', 'அம்மா', { lang: 'ta' }),
      el('dialogue', 'சாப்பிட்டியா?', { lang: 'ta' }),
      el('character', 'ലീല', { lang: 'ml', dual: true }),
      el('dialogue', 'ഇല്ല.', { lang: 'ml' }),
    ];
    const body = engine.writeFountainBody(elements);
    expect(body.sidecar).toEqual({ version: 1, lang: { 1: 'ta', 2: 'ta', 3: 'ml', 4: 'ml' } });
    const back = engine.readFountainBody(body.fountain, body.sidecar);
    expect(back.map(({ id: _id, ...rest }) => rest)).toEqual(elements);
    expect(new Set(back.map((e) => e.id)).size).toBe(elements.length);
    expect(engine.dualPairing(back)).toEqual([null, 'left', 'left', 'right', 'right']);
  });

  it('saves, reads and re-saves a library record', () => {
    const doc: ScriptDocument = {
      title: 'Kolam',
      titlePage: { author: '  Selvi  ', notes: ' ' },
      elements: [el('scene_heading', 'EXT. STREET'), el('action', 'Dawn.', { id: 'x' })],
      pad: [el('action', '   ')],
    };
    const first = engine.buildRecord('id-1', doc, '2026-08-01T09:00:00.000Z');
    const record = JSON.parse(first) as engine.ScriptRecord;
    expect(Object.keys(record)).toEqual([
      'format',
      'version',
      'id',
      'title',
      'created',
      'modified',
      'titlePage',
      'script',
    ]);
    expect(record.titlePage).toEqual({ author: 'Selvi' });
    expect(record.script[1].id).toBe('x');

    const read = engine.readRecord(first);
    expect(read?.title).toBe('Kolam');
    expect(read?.elements.map((e) => e.text)).toEqual(['EXT. STREET', 'Dawn.']);

    const second = JSON.parse(
      engine.buildRecord('id-1', read!, '2026-08-02T09:00:00.000Z', first),
    ) as engine.ScriptRecord;
    expect([second.created, second.modified]).toEqual([
      '2026-08-01T09:00:00.000Z',
      '2026-08-02T09:00:00.000Z',
    ]);
    expect(engine.indexEntry('id-1', read!, '2026-08-02T09:00:00.000Z')).toEqual({
      id: 'id-1',
      title: 'Kolam',
      savedAt: '2026-08-02T09:00:00.000Z',
      scenes: 1,
      elementCount: 2,
      estMinutes: 1,
    });
    expect(engine.readRecord('{"format":"Fennel","version":1,"script":[]}')).toBeNull();
    expect(engine.readRecord('not json')).toBeNull();
  });

  it('classifies opened texts and titles them from the file name', () => {
    const cases: [string, string, string, string][] = [
      ['pilot.final.fountain', 'INT. ROOM - DAY\n', 'fountain', 'pilot.final'],
      ['notes.', 'Title: Night Bus\n\nINT. BUS\n', 'fountain', 'Night Bus'],
      ['x.txt', ' { "format" : "fennel", "version": 1, "script": [] }', 'project', 'untitled'],
      ['export.xml', '<?xml version="1.0"?>\n<FinalDraft><Content/></FinalDraft>', 'fdx', 'export'],
    ];
    for (const [name, text, kind, title] of cases) {
      const opened = engine.openText(name, text);
      expect(opened.ok && [opened.kind, opened.document.title]).toEqual([kind, title]);
    }
    const rejected = engine.openText('MyScript.FENNEL', '{');
    expect(rejected).toEqual({
      ok: false,
      message:
        'MyScript.FENNEL is not a .fennel file this version can read. It may have been written by a newer fennel.',
    });
  });

  it('turns project history into versions that read back', () => {
    const history = [
      {
        at: '2026-08-01T09:00:00.000Z',
        title: 'first',
        script: [
          { type: 'character' as const, text: 'ഗീത', lang: 'ml' },
          { type: 'dialogue' as const, text: 'വാ.', lang: 'ml' },
        ],
      },
    ];
    const [version] = engine.versionsFromHistory(history);
    expect(version).toEqual({
      at: '2026-08-01T09:00:00.000Z',
      title: 'first',
      fountain: '@ഗീത\nവാ.\n',
      sidecar: { version: 1, lang: { 0: 'ml', 1: 'ml' } },
    });
  });

  it('answers the small model rules', () => {
    const speech = [
      el('character', 'RAVI'),
      el('parenthetical', 'beat'),
      el('dialogue', 'Go.'),
      el('action', 'He goes.'),
    ];
    expect(speech.map((_, i) => engine.speechBlockCue(speech, i))).toEqual([0, 0, 0, null]);
    expect(engine.speechBlockCue(speech, 9)).toBeNull();
    expect(engine.isSeparated(null, 'character')).toBe(false);
    expect(engine.isSeparated('dialogue', 'parenthetical')).toBe(false);
    expect(engine.isSeparated('dialogue', 'character')).toBe(true);
    expect(engine.fileNameStem('  INT./EXT. — Night! ')).toBe('int-ext-night');
    expect(engine.newScriptId()).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(engine.newElementId()).toMatch(/^[0-9a-z]{10}$/);
    expect(engine.blankElements()).toEqual([el('scene_heading', '')]);
    expect(engine.titlePageIsEmpty({ notes: '  ' })).toBe(true);
    expect(engine.cleanTitlePage({ author: ' Jo ', notes: '' })).toEqual({ author: 'Jo' });
    expect(engine.padIsEmpty(undefined)).toBe(true);
    expect(engine.padIsEmpty([el('action', 'x')])).toBe(false);
    const prepared = engine.prepareForOutput(
      [
        el('scene_heading', 'A'),
        el('character', 'RAVI'),
        el('action', '.'),
        el('character', 'ravi '),
      ],
      true,
    );
    expect(prepared.map((e) => e.text)).toEqual(['A #1#', 'RAVI', '.', "ravi (CONT'D)"]);
    const long = Array.from({ length: 60 }, () => el('action', 'x'));
    expect(engine.lineEstimate(long)).toBe(119);
    expect(engine.pageEstimate(long)).toBe(2);
    expect(engine.estimatedPageBreaks(long)).toEqual([
      { element: 28, page: 2 },
      { element: 55, page: 3 },
    ]);
  });

  // An import is read and recorded in one crossing; it must answer what reading the file,
  // saving it and reading the record back answer one after another.
  it.each([
    'tests/corpus/backwaters.fountain',
    'tests/corpus/monsoon.fdx',
    'tests/corpus/kolam.fennel',
  ])('imports %s as reading, saving and reading back would', (file) => {
    const text = readFileSync(resolve(import.meta.dirname, '../../..', file), 'utf8');
    const name = file.split('/').pop()!;
    const time = '2026-03-01T10:00:00.000Z';
    const imported = engine.importText(name, text, 'id-1', time);
    const opened = engine.openText(name, text);
    if (!imported.ok || !opened.ok) throw new Error('not imported');
    const saved = engine.saveRecord('id-1', opened.document, time, null);
    const { history, ...document } = imported.document;
    expect(document).toEqual(engine.readRecord(imported.record));
    expect(imported.entry).toEqual(saved.entry);
    expect(history ?? []).toEqual(opened.document.history ?? []);
    // Elements without ids in the file (Final Draft) have the record's.
    expect(document.elements.every((element) => typeof element.id === 'string')).toBe(true);
    expect(document.elements.map(({ id: _id, ...rest }) => rest)).toEqual(
      opened.document.elements.map(({ id: _id, ...rest }) => rest),
    );
  });

  it('refuses an unreadable project file on import as on opening', () => {
    const text = '{"format":"fennel","version":99}';
    const opened = engine.openText('future.fennel', text);
    expect(opened.ok).toBe(false);
    expect(engine.importText('future.fennel', text, 'id-2', '2026-03-01T10:00:00.000Z')).toEqual(
      opened,
    );
  });
  it('makes ids unique from the ids alone, as from the whole elements', () => {
    const cases: [string, (string | undefined)[]][] = [
      ['distinct', ['a', 'b', 'c']],
      ['a repeated id', ['a', 'b', 'a', 'b']],
      ['empty and missing ids', ['', 'a', undefined]],
    ];
    for (const [what, ids] of cases) {
      const elements = ids.map((id, i) =>
        el(i % 2 ? 'dialogue' : 'action', `line ${i}`, id === undefined ? {} : { id }),
      );
      const unique = engine.withUniqueIds(elements);
      const kept = engine.makeIdsUnique(elements);
      const fresh = (id: string | undefined, i: number) =>
        id !== undefined && id !== '' && ids.indexOf(id) === i;
      // The same ids kept, the others given new ones (random, so not compared with the rule's).
      expect(
        unique.map((e, i) => (fresh(ids[i], i) ? e.id : 'new')),
        what,
      ).toEqual(kept.map((e, i) => (fresh(ids[i], i) ? e.id : 'new')));
      expect(new Set(unique.map((e) => e.id)).size, what).toBe(ids.length);
      expect(
        unique.map(({ id: _id, ...rest }) => rest),
        what,
      ).toEqual(elements.map(({ id: _id, ...rest }) => rest));
      // An element whose id stays is the same object.
      unique.forEach((e, i) => fresh(ids[i], i) && expect(e, what).toBe(elements[i]));
    }
  });
});
