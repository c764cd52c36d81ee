/**
 * Desktop autosave: every open script is also written to a file of its own on the computer's
 * disk, which survives when the page's storage does not. In a browser there is no autosave and
 * every operation here answers "nothing" without calling anything.
 */
import { callShell, type ShellBridge } from '../host/shell';

/** How often the open script is written (the backup mirror shares it). */
export const kAutosaveIntervalMs = 30_000;

export interface AutosaveEntry {
  id: string;
  title: string;
  savedAt: string;
  size: number;
}

/** The bridge when the host writes autosave files, else undefined. */
export function autosaveHost(bridge: ShellBridge | undefined): ShellBridge | undefined {
  return bridge?.capabilities?.autosaveFile === true ? bridge : undefined;
}

export async function writeAutosave(
  host: ShellBridge | undefined,
  id: string,
  text: string,
): Promise<boolean> {
  if (!host) return false;
  const reply = await callShell(host, 'autosave:write', { id, contents: text });
  return reply.ok === true;
}

/** The host's list items as entries; items without a string id are dropped. */
export function autosaveEntries(data: unknown): AutosaveEntry[] {
  const files = (data as { files?: unknown } | null | undefined)?.files;
  if (!Array.isArray(files)) return [];
  const entries: AutosaveEntry[] = [];
  for (const item of files as Record<string, unknown>[]) {
    if (typeof item !== 'object' || item === null || typeof item.id !== 'string') continue;
    let savedAt = new Date(0).toISOString();
    if (typeof item.savedAt === 'string') savedAt = item.savedAt;
    else if (typeof item.savedAtMs === 'number') {
      const time = new Date(item.savedAtMs);
      if (!Number.isNaN(time.getTime())) savedAt = time.toISOString();
    }
    entries.push({
      id: item.id,
      title: typeof item.title === 'string' ? item.title : 'untitled',
      savedAt,
      size: typeof item.size === 'number' ? item.size : 0,
    });
  }
  return entries;
}

/** Newest first, as the host orders them; empty when unavailable or on any failure. */
export async function listAutosaves(host: ShellBridge | undefined): Promise<AutosaveEntry[]> {
  if (!host) return [];
  const reply = await callShell(host, 'autosave:list');
  return reply.ok === true ? autosaveEntries(reply.value) : [];
}

export async function readAutosave(
  host: ShellBridge | undefined,
  id: string,
): Promise<string | null> {
  if (!host) return null;
  const reply = await callShell(host, 'autosave:read', { id });
  const contents = (reply.value as { contents?: unknown } | undefined)?.contents;
  return reply.ok === true && typeof contents === 'string' ? contents : null;
}

/** Moves the file aside (the host never deletes one); true when it went. */
export async function discardAutosave(host: ShellBridge | undefined, id: string): Promise<boolean> {
  if (!host) return false;
  const reply = await callShell(host, 'autosave:discard', { id });
  return reply.ok === true;
}

/** A Recover row's size: kilobytes, rounded, at least 1; nothing for an unknown or empty file. */
export function recoverSize(size: number): string {
  if (!(size > 0)) return '';
  return `${Math.max(1, Math.round(size / 1024))} KB`;
}
