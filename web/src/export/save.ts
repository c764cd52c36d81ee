/**
 * The two save paths, text and bytes. Each tries, in order, the desktop host's "saveFile" call,
 * the browser's save picker, and a download. The environment is passed in so each path can be
 * exercised without a real window.
 */
import { callShell, type ShellBridge } from '../host/shell';
import { extensionOf } from './formats';

export type SaveResult = 'saved' | 'cancelled' | 'unsupported';

interface Writable {
  write(data: Blob | BufferSource | string): Promise<void>;
  close(): Promise<void>;
}

interface PickerOptions {
  suggestedName: string;
  types: { description: string; accept: Record<string, string[]> }[];
}

export type SavePicker = (
  options: PickerOptions,
) => Promise<{ createWritable(): Promise<Writable> }>;

export interface SaveSetting {
  bridge?: ShellBridge;
  picker?: SavePicker;
  /** Starts a download of the blob under the name. */
  download(name: string, blob: Blob): void;
}

/** What this page can use to save: the host's bridge, the save picker, and a link download. */
export function saveSetting(win: Window, bridge: ShellBridge | undefined): SaveSetting {
  const picker = (win as unknown as { showSaveFilePicker?: SavePicker }).showSaveFilePicker;
  return {
    bridge,
    picker: typeof picker === 'function' ? picker.bind(win) : undefined,
    download: (name, blob) => downloadBlob(win, name, blob),
  };
}

/** Whether the writer will pick the folder: the host saves with a dialog, or a picker exists. */
export function choosesDestination(setting: SaveSetting): boolean {
  if (setting.bridge) return setting.bridge.capabilities?.saveFile === true;
  return setting.picker !== undefined;
}

function downloadBlob(win: Window, name: string, blob: Blob): void {
  const address = URL.createObjectURL(blob);
  const link = win.document.createElement('a');
  link.href = address;
  link.download = name;
  link.style.display = 'none';
  win.document.body.appendChild(link);
  link.click();
  link.remove();
  // Released after the click has been handed to the browser's download.
  setTimeout(() => URL.revokeObjectURL(address), 0);
}

const isAbort = (error: unknown) =>
  typeof error === 'object' &&
  error !== null &&
  (error as { name?: unknown }).name === 'AbortError';

async function pickAndWrite(
  picker: SavePicker,
  options: PickerOptions,
  data: Blob | BufferSource | string,
): Promise<void> {
  const handle = await picker(options);
  const writable = await handle.createWritable();
  await writable.write(data);
  await writable.close();
}

export async function saveText(setting: SaveSetting, name: string, text: string): Promise<void> {
  const { bridge, picker } = setting;
  if (bridge && bridge.capabilities?.saveFile === true) {
    const reply = await callShell(bridge, 'saveFile', { suggestedName: name, contents: text });
    if (!reply.ok) throw new SaveFailed(reply.error ?? '');
    return;
  }
  if (picker) {
    try {
      await pickAndWrite(
        picker,
        {
          suggestedName: name,
          types: [{ description: 'Fountain screenplay', accept: { 'text/plain': ['.fountain'] } }],
        },
        text,
      );
      return;
    } catch (error) {
      if (isAbort(error)) return;
    }
  }
  setting.download(name, new Blob([text], { type: 'text/plain;charset=utf-8' }));
}

/** The host answered a byte save with a failed write; its own words come along. */
export class SaveFailed extends Error {}

const kChunk = 32768;

/** Standard Base64 with padding; the bytes become characters a chunk at a time. */
export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += kChunk) {
    binary += String.fromCharCode(...bytes.subarray(at, at + kChunk));
  }
  return btoa(binary);
}

export async function saveBytes(
  setting: SaveSetting,
  name: string,
  bytes: Uint8Array,
  mediaType: string,
): Promise<SaveResult> {
  const { bridge, picker } = setting;
  if (bridge) {
    if (bridge.capabilities?.saveBinary !== true) return 'unsupported';
    const reply = await callShell(bridge, 'saveFile', {
      suggestedName: name,
      contents: toBase64(bytes),
      encoding: 'base64',
    });
    if (!reply.ok) throw new SaveFailed(reply.error ?? '');
    const data = reply.value as { cancelled?: unknown } | undefined;
    return data?.cancelled === true ? 'cancelled' : 'saved';
  }
  if (picker) {
    try {
      await pickAndWrite(
        picker,
        {
          suggestedName: name,
          types: [{ description: 'PDF', accept: { [mediaType]: [extensionOf(name)] } }],
        },
        bytes as Uint8Array<ArrayBuffer>,
      );
      return 'saved';
    } catch (error) {
      if (isAbort(error)) return 'cancelled';
    }
  }
  setting.download(name, new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mediaType }));
  return 'saved';
}
