// @vitest-environment jsdom
// The cost of one change report with the reference script open: the element list rebuilt
// after a one-letter change, and the whole keystroke through the editor (plug-ins, view
// update under jsdom, report). Script: FENNEL_BENCH_SCRIPT, a Fountain file.
import { readFileSync } from 'node:fs';
import { bench, describe } from 'vitest';
import { readFountainFile } from '../web/src/engine';
import { startEngine, makeEditor } from '../web/src/editor/testing';
import { elementsFromDoc } from '../web/src/editor/schema';
import type { Element } from '../web/src/engine/types';
import type { Node as PmNode } from 'prosemirror-model';
import { buildVocabularies, completionsFor } from '../web/src/editor/suggestions';
import { hitsIn, matchExpression } from '../web/src/editor/find';
import { createScript, recordKey, saveScript, writeSaved } from '../web/src/frame/library';
import { saveRecord } from '../web/src/engine';
import { webStore } from '../web/src/host/store';
import { QuotaStorage } from '../web/src/host/testing';

const path = process.env.FENNEL_BENCH_SCRIPT;
if (!path) throw new Error('set FENNEL_BENCH_SCRIPT to a Fountain file');
await startEngine();
const { elements } = readFountainFile(readFileSync(path, 'utf8'));
let reports = 0;
const editor = makeEditor(elements, { onChange: () => reports++ });
const middle = Math.floor(editor.view.state.doc.childCount / 2);
let at = 0;
editor.view.state.doc.forEach((_node, offset, index) => {
  if (index === middle) at = offset + 1;
});

describe(`change report, ${elements.length} elements`, () => {
  const cache = new WeakMap<PmNode, Element>();
  let doc = editor.view.state.doc;
  elementsFromDoc(doc, cache);
  bench('element list rebuild after a one-letter change', () => {
    doc = editor.view.state.apply(editor.view.state.tr.insertText('a', at)).doc;
    elementsFromDoc(doc, cache);
  });
  bench('element list rebuild, nothing cached', () => {
    elementsFromDoc(doc);
  });
  bench('one keystroke through the editor (jsdom, no paint)', () => {
    editor.view.dispatch(editor.view.state.tr.insertText('a', at));
  });
  // The same with revision mode on: the element typed in is marked once, then carried.
  const revising = makeEditor(elements);
  const blue = { id: 1, name: 'Blue', color: '#8eb8e5', date: '2026-12-16' };
  revising.setRevisionMode({ sets: [blue], current: 1 });
  bench('one keystroke through the editor, revision mode on (jsdom)', () => {
    revising.view.dispatch(revising.view.state.tr.insertText('a', at));
  });
});

describe(`suggestions and find, ${elements.length} elements`, () => {
  const cue = elements.findIndex((e, i) => i >= middle && e.type === 'character');
  const vocabularies = buildVocabularies(elements, cue, []);
  bench('vocabularies, built from the whole script', () => {
    buildVocabularies(elements, cue, []);
  });
  bench('completions for a cue, vocabularies built', () => {
    completionsFor(vocabularies, 'character', 'R', cue);
  });
  const whole = { matchCase: false, wholeWord: true };
  const doc = editor.view.state.doc;
  bench('find "Ravi" (whole word) over the whole script', () => {
    hitsIn(doc, matchExpression('Ravi', whole));
  });
  bench('find "the" over the whole script', () => {
    hitsIn(doc, matchExpression('the', { matchCase: false, wholeWord: false }));
  });
  bench('find "the" through the editor, highlights drawn (jsdom)', () => {
    editor.setFind('the', { matchCase: false, wholeWord: false });
  });
});

// A library save is a task of its own on the page while the writer types on: one runs at
// least every 2 s of steady typing, so it must stay well inside a frame's spare time. The
// timed writes build the record in the background worker, and the page only stores it; the
// whole save on the page is what a flush or closing costs.
describe(`library save, ${elements.length} elements`, () => {
  const storage = new QuotaStorage();
  const store = webStore(() => storage);
  const id = createScript(store, { title: 'Reference', elements });
  bench('save of the reference script (record built, stored, index entry)', () => {
    saveScript(store, id, { title: 'Reference', elements });
  });
  const at = new Date().toISOString();
  const built = saveRecord(id, { title: 'Reference', elements }, at, store.read(recordKey(id)));
  bench('its page part when built in the background (record stored, index entry)', () => {
    writeSaved(store, id, at, built);
  });
});
