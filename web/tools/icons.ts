/**
 * The application icons, drawn at build time from a handful of shapes so that no image file
 * is committed: a page of script on the Board ground with a sage dot. The same drawing gives
 * the SVG and every PNG size; the maskable one keeps its content inside the safe zone.
 */
import { deflateSync } from 'node:zlib';

type Rgb = readonly [number, number, number];
/** Whether a point, in a 512 × 512 design space, is inside the shape. */
type Shape = (x: number, y: number) => boolean;

const kGround: Rgb = [0x12, 0x17, 0x1a];
const kPage: Rgb = [0xf2, 0xef, 0xe6];
const kLines: Rgb = [0x5e, 0x66, 0x63];
const kSage: Rgb = [0x8f, 0xae, 0x9c];

const roundedRect =
  (x0: number, y0: number, w: number, h: number, r: number): Shape =>
  (x, y) => {
    if (x < x0 || y < y0 || x > x0 + w || y > y0 + h) return false;
    const cx = Math.min(Math.max(x, x0 + r), x0 + w - r);
    const cy = Math.min(Math.max(y, y0 + r), y0 + h - r);
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
  };

const line = (x0: number, x1: number, y: number): Shape =>
  roundedRect(x0 - 6, y - 6, x1 - x0 + 12, 12, 6);
const circle =
  (cx: number, cy: number, r: number): Shape =>
  (x, y) =>
    (x - cx) ** 2 + (y - cy) ** 2 <= r * r;

// The script lines: a heading, action, a cue, dialogue, a transition.
const kLineShapes: [number, number, number][] = [
  [186, 326, 160],
  [186, 282, 200],
  [226, 306, 252],
  [206, 326, 292],
  [186, 246, 340],
];

function layers(): { colour: Rgb; shape: Shape }[] {
  return [
    { colour: kPage, shape: roundedRect(150, 104, 212, 288, 10) },
    ...kLineShapes.map(([x0, x1, y]) => ({ colour: kLines, shape: line(x0, x1, y) })),
    { colour: kSage, shape: circle(372, 396, 34) },
  ];
}

export function iconSvg(): string {
  const lines = kLineShapes.map(([x0, x1, y]) => `M${x0} ${y}H${x1}`).join('');
  return [
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">',
    '<rect width="512" height="512" rx="112" fill="#12171a"/>',
    '<rect x="150" y="104" width="212" height="288" rx="10" fill="#f2efe6"/>',
    `<path d="${lines}" stroke="#5e6663" stroke-width="12" stroke-linecap="round"/>`,
    '<circle cx="372" cy="396" r="34" fill="#8fae9c"/>',
    '</svg>',
    '',
  ].join('\n');
}

/**
 * RGBA pixels of the icon at `size`. `rounded` gives the transparent rounded corners of the
 * ordinary icon; otherwise the ground fills the square (touch and maskable icons). `inset`
 * shrinks the drawing toward the centre.
 */
export function drawIcon(size: number, rounded: boolean, inset = 1): Uint8Array {
  const pixels = new Uint8Array(size * size * 4);
  const outline = rounded ? roundedRect(0, 0, 512, 512, 112) : () => true;
  const shapes = layers();
  const kSamples = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0;
      let g = 0;
      let b = 0;
      let covered = 0;
      for (let sy = 0; sy < kSamples; sy++) {
        for (let sx = 0; sx < kSamples; sx++) {
          const x = ((px + (sx + 0.5) / kSamples) / size) * 512;
          const y = ((py + (sy + 0.5) / kSamples) / size) * 512;
          if (!outline(x, y)) continue;
          // Inner drawing coordinates, scaled about the centre.
          const ix = 256 + (x - 256) / inset;
          const iy = 256 + (y - 256) / inset;
          let colour = kGround;
          for (const layer of shapes) if (layer.shape(ix, iy)) colour = layer.colour;
          r += colour[0];
          g += colour[1];
          b += colour[2];
          covered++;
        }
      }
      const at = (py * size + px) * 4;
      if (covered > 0) {
        pixels[at] = Math.round(r / covered);
        pixels[at + 1] = Math.round(g / covered);
        pixels[at + 2] = Math.round(b / covered);
      }
      pixels[at + 3] = Math.round((covered / kSamples ** 2) * 255);
    }
  }
  return pixels;
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** An 8-bit RGBA PNG of square `pixels`. */
export function encodePng(size: number, pixels: Uint8Array): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 4 + 1)] = 0;
    rows.set(pixels.subarray(y * size * 4, (y + 1) * size * 4), y * (size * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', new Uint8Array()),
  ]);
}

/** Every icon file the page shell and the manifest name, by site path. */
export function iconFiles(): Record<string, string | Buffer> {
  return {
    'icons/icon.svg': iconSvg(),
    'icons/icon-192.png': encodePng(192, drawIcon(192, true)),
    'icons/icon-512.png': encodePng(512, drawIcon(512, true)),
    'icons/icon-maskable-512.png': encodePng(512, drawIcon(512, false, 0.8)),
    'icons/apple-touch-icon.png': encodePng(180, drawIcon(180, false, 0.9)),
  };
}
