/**
 * The screen's Courier Prime, its regular face and the emphasis faces, made from the npm
 * package at build time so that no font file is ever committed. woff2_compress (Debian package woff2) writes the .woff2 beside its input.
 */
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** The package's file of each face the screen draws, by the name the page asks for. */
const kFaces = {
  'courier-prime': 'CourierPrime_400Regular.ttf',
  'courier-prime-italic': 'CourierPrime_400Regular_Italic.ttf',
  'courier-prime-bold': 'CourierPrime_700Bold.ttf',
  'courier-prime-bold-italic': 'CourierPrime_700Bold_Italic.ttf',
} as const;

function woff2Of(repo: string, file: string): Buffer {
  const ttf = join(repo, 'node_modules/@expo-google-fonts/courier-prime', file);
  const dir = mkdtempSync(join(tmpdir(), 'fennel-font-'));
  try {
    const copy = join(dir, 'face.ttf');
    copyFileSync(ttf, copy);
    execFileSync('woff2_compress', [copy], { stdio: 'ignore' });
    return readFileSync(join(dir, 'face.woff2'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** "fonts/courier-prime.woff2" and the emphasis faces beside it, which writers' marks use. */
export function courierPrimeWoff2(repo: string): Record<string, Buffer> {
  return Object.fromEntries(
    Object.entries(kFaces).map(([name, file]) => [`fonts/${name}.woff2`, woff2Of(repo, file)]),
  );
}
