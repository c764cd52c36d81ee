/**
 * The hidden file chooser behind "Open .fountain" (and the editor's "Open…"). It accepts every
 * format the application reads, and is reset after each choice so the same file can be chosen
 * again.
 */
import { useImperativeHandle, useRef } from 'preact/hooks';
import type { Ref } from 'preact';

export const kAcceptedFiles =
  '.fennel,.fountain,.fdx,.txt,text/plain,application/json,application/xml,text/xml';

export interface FileChooserHandle {
  open(): void;
}

/**
 * The encoding a file's bytes are read in: UTF-16 by its byte-order mark, Latin-1 when an XML
 * declaration names it (Final Draft files from older programs), UTF-8 otherwise.
 */
export function fileEncoding(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  const head = String.fromCharCode(...bytes.subarray(0, 120));
  const declared = /^<\?xml[^>]*encoding\s*=\s*["']([^"']*)["']/i.exec(head)?.[1].toLowerCase();
  return declared && /^(iso[-_]?8859-1|latin-?1|windows-1252)$/.test(declared)
    ? 'windows-1252'
    : 'utf-8';
}

/** The file's text: a leading byte-order mark dropped, bad bytes as U+FFFD. */
export async function readFileText(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return new TextDecoder(fileEncoding(bytes), { ignoreBOM: false }).decode(bytes);
}

export function FileChooser(props: {
  chooser: Ref<FileChooserHandle>;
  onFile: (name: string, text: string) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  useImperativeHandle(props.chooser, () => ({ open: () => input.current?.click() }), []);
  return (
    <input
      ref={input}
      type="file"
      accept={kAcceptedFiles}
      hidden
      data-file-chooser
      onChange={async (event) => {
        const target = event.target as HTMLInputElement;
        const file = target.files?.[0];
        target.value = '';
        if (!file) return;
        let text: string;
        try {
          text = await readFileText(file);
        } catch {
          return; // A file that cannot be read opens nothing and says nothing.
        }
        props.onFile(file.name, text);
      }}
    />
  );
}
