import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { iconFiles } from './icons';

/** Decodes the PNGs this module writes (8-bit RGBA, filter 0 on every row). */
function decode(png: Buffer): { size: number; pixel: (x: number, y: number) => number[] } {
  expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const size = png.readUInt32BE(16);
  const data: Buffer[] = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT')
      data.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const rows = inflateSync(Buffer.concat(data));
  const stride = size * 4 + 1;
  return {
    size,
    pixel: (x, y) => [...rows.subarray(y * stride + 1 + x * 4, y * stride + 1 + x * 4 + 4)],
  };
}

describe('icons', () => {
  const files = iconFiles();

  it.each([
    ['icons/icon-192.png', 192, 0],
    ['icons/icon-512.png', 512, 0],
    ['icons/icon-maskable-512.png', 512, 255],
    ['icons/apple-touch-icon.png', 180, 255],
  ])('%s is %i pixels square with corner alpha %i', (name, size, cornerAlpha) => {
    const png = decode(files[name] as Buffer);
    expect(png.size).toBe(size);
    expect(png.pixel(0, 0)[3]).toBe(cornerAlpha);
    // The middle of the page is paper, the ground beside it Board's panel colour.
    expect(png.pixel(size / 2, Math.round(size * 0.45))).toEqual([0xf2, 0xef, 0xe6, 255]);
    expect(png.pixel(Math.round(size * 0.15), size / 2)).toEqual([0x12, 0x17, 0x1a, 255]);
  });

  it('keeps the maskable drawing inside the safe zone', () => {
    const png = decode(files['icons/icon-maskable-512.png'] as Buffer);
    // The sage dot sits at 396/512 unscaled; scaled to 80% it moves in toward the centre.
    const dot = Math.round(256 + (372 - 256) * 0.8);
    expect(png.pixel(dot, Math.round(256 + (396 - 256) * 0.8))).toEqual([0x8f, 0xae, 0x9c, 255]);
    expect(png.pixel(372, 396)).not.toEqual([0x8f, 0xae, 0x9c, 255]);
  });
});
