// WebAssembly figures for the table `make bench` prints: the layout module's warm layout
// of the reference script (words already shaped) as the editor asks for it after each
// pause in typing: element list in, where each page begins out.
// Also the module's cold start: compiling and instantiating it and making an engine from
// the three fonts, each run in a fresh process (a process compiles the same bytes once).
// Usage: node bench/layout_wasm_bench.mjs SCRIPT.json [WASM_BUILD_DIR]
// SCRIPT.json is a script document (`fennel convert script.fountain script.json`).

import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const root = resolve(import.meta.dirname, '..');
const coldStart = process.argv[2] === '--cold-start';
const [scriptPath, wasmBuild = join(root, 'build/wasm')] = process.argv.slice(coldStart ? 3 : 2);
const startedAt = performance.now();
const fontDir = join(root, 'build/fonts');
const fonts = [
  'CourierPrime-Regular.ttf',
  'NotoSansMalayalam-Regular.ttf',
  'NotoSansTamil-Regular.ttf',
];

const { default: createModule } = await import(
  pathToFileURL(join(wasmBuild, 'layout/fennel_layout.mjs')).href
);
const module = await createModule({
  wasmBinary: readFileSync(join(wasmBuild, 'layout/fennel_layout.wasm')),
});

const encoder = new TextEncoder();
const decoder = new TextDecoder();
function put(bytes, terminate) {
  const pointer = module._malloc(bytes.length + (terminate ? 1 : 0));
  module.HEAPU8.set(bytes, pointer);
  if (terminate) module.HEAPU8[pointer + bytes.length] = 0;
  return pointer;
}
// As the page's boundary does it: straight into the module's memory.
function putText(text) {
  const room = text.length * 3 + 1;
  const pointer = module._malloc(room);
  const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + room));
  module.HEAPU8[pointer + written] = 0;
  return pointer;
}
function take(block) {
  const heap = module.HEAPU8;
  const size = new DataView(heap.buffer, block, 4).getUint32(0, true);
  const bytes = heap.slice(block + 4, block + 4 + size);
  module._free(block);
  return bytes;
}

// The fonts in one block, as the page hands them in: each file's name, a NUL, its size
// (32-bit little-endian) and its bytes.
const fontBlock = Buffer.concat(
  fonts.flatMap((name) => {
    const bytes = readFileSync(join(fontDir, name));
    const size = Buffer.alloc(4);
    size.writeUInt32LE(bytes.length);
    return [Buffer.from(`${name}\0`), size, bytes];
  }),
);
const created = JSON.parse(
  decoder.decode(take(module._fennel_layout_create(put(fontBlock, false), fontBlock.length))),
);
if (created.engine === undefined) throw new Error(created.error);
if (coldStart) {
  console.log(performance.now() - startedAt);
  process.exit(0);
}

const elements = JSON.parse(readFileSync(scriptPath, 'utf8')).elements;
function layout() {
  const e = putText(JSON.stringify(elements));
  const o = putText('{}');
  const result = JSON.parse(
    decoder.decode(take(module._fennel_layout_paginate(created.engine, e, o))),
  );
  module._free(e);
  module._free(o);
  return result;
}

const first = layout(); // shapes every word once
// Processor time of this process, not wall time: on a shared machine the wall clock
// mostly measures the other processes.
const cpuMs = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
};

/** The median processor time of `run`: at least 10 runs, more for up to 3 s, at most `most`. */
function medianCpu(run, most, before = () => {}) {
  const times = [];
  const until = performance.now() + 3000;
  while (times.length < 10 || (performance.now() < until && times.length < most)) {
    before();
    const start = cpuMs();
    run();
    times.push(cpuMs() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], runs: times.length };
}

function row(name, median, budget) {
  const time = median < 10 ? `${median.toFixed(3)} ms` : `${median.toFixed(1)} ms`;
  console.log(
    `${name.padEnd(44)} ${time.padStart(14)} ${`under ${budget} ms`.padStart(14)}  ${median < budget ? 'ok' : 'OVER BUDGET'}`,
  );
}

const warm = medianCpu(layout, 200);
row('layout, warm (words cached), WebAssembly', warm.median, 15);
console.log(`  (${first.pages.length} pages; median processor time of ${warm.runs} runs)`);

// The PDF export after the writer has typed at the end of the script: the module laid the
// script out and made its PDF a moment before, and each run adds a letter to its last element.
const script = JSON.parse(readFileSync(scriptPath, 'utf8'));
const pdfOptions = JSON.stringify({
  title: script.title ?? '',
  titlePage: script.titlePage ?? null,
});
function pdf() {
  const e = putText(JSON.stringify(elements));
  const o = putText(pdfOptions);
  const bytes = take(module._fennel_layout_pdf(created.engine, e, o));
  module._free(e);
  module._free(o);
  return bytes;
}
pdf();
const again = medianCpu(pdf, 100, () => {
  elements[elements.length - 1].text += 'a';
  layout();
});
row('PDF again after typing at the end, WebAssembly', again.median, 25);
console.log(`  (median processor time of ${again.runs} runs, the layout between them not counted)`);

const starts = [];
for (let i = 0; i < 7; i++) {
  const out = execFileSync(process.execPath, [
    import.meta.filename,
    '--cold-start',
    '-',
    wasmBuild,
  ]);
  starts.push(Number(out.toString()));
}
starts.sort((a, b) => a - b);
const wasmBytes = statSync(join(wasmBuild, 'layout/fennel_layout.wasm')).size;
console.log(
  `${'layout module cold start, WebAssembly'.padEnd(44)} ${`${starts[3].toFixed(1)} ms`.padStart(14)}`,
);
console.log(
  `  (module ${(wasmBytes / 1024).toFixed(0)} KB; compile, instantiate and three fonts; median of ${starts.length} processes)`,
);
