/**
 * The screen's Courier Prime, made from the npm package at build time so that no font file is
 * ever committed. woff2_compress (Debian package woff2) writes the .woff2 beside its input.
 */
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function courierPrimeWoff2(repo: string): Buffer {
  const ttf = join(
    repo,
    'node_modules/@expo-google-fonts/courier-prime/CourierPrime_400Regular.ttf',
  );
  const dir = mkdtempSync(join(tmpdir(), 'fennel-font-'));
  try {
    const copy = join(dir, 'courier-prime.ttf');
    copyFileSync(ttf, copy);
    execFileSync('woff2_compress', [copy], { stdio: 'ignore' });
    return readFileSync(join(dir, 'courier-prime.woff2'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
