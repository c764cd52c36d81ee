import { describe, expect, it } from 'vitest';
import { readFileText } from './fileChooser';

const fdx = (declaration: string, body: string) =>
  `<?xml version="1.0" encoding="${declaration}"?><FinalDraft><Content><Paragraph><Text>${body}</Text></Paragraph></Content></FinalDraft>`;

function utf16(text: string, bigEndian: boolean): Uint8Array {
  const out = new Uint8Array(2 + text.length * 2);
  out.set(bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]);
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    out[2 + 2 * i] = bigEndian ? unit >> 8 : unit & 0xff;
    out[3 + 2 * i] = bigEndian ? unit & 0xff : unit >> 8;
  }
  return out;
}

describe('readFileText', () => {
  it('reads UTF-16 by its byte-order mark and Latin-1 by the declaration', async () => {
    const cases: [Uint8Array, string][] = [
      [utf16(fdx('UTF-16', 'Café രവി'), false), fdx('UTF-16', 'Café രവി')],
      [utf16(fdx('UTF-16', 'Café രവി'), true), fdx('UTF-16', 'Café രവി')],
      [
        Uint8Array.from(fdx('ISO-8859-1', 'Caf\u00e9'), (c) => c.charCodeAt(0)),
        fdx('ISO-8859-1', 'Café'),
      ],
      [new TextEncoder().encode('\ufeffINT. CAFÉ'), 'INT. CAFÉ'],
      [Uint8Array.from([0x43, 0x61, 0x66, 0xe9]), 'Caf\ufffd'],
    ];
    for (const [bytes, text] of cases) {
      expect(await readFileText(new Blob([new Uint8Array(bytes)]))).toBe(text);
    }
  });
});
