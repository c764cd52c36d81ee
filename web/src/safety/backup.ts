/**
 * The backup mirror's target: one file on the writer's own disk into which the open script is
 * rewritten. In the desktop host the host keeps the target and writes the file; in a browser
 * with a save picker the page keeps the chosen file's handle in IndexedDB and writes through
 * it; anywhere else there is no mirror.
 */
import { callShell, type ShellBridge } from '../host/shell';

export interface BackupTarget {
  label: string;
  /** A browser only: the handle is kept, but writing needs the writer's permission again. */
  needsPermission?: boolean;
}

export interface Backup {
  supported: boolean;
  current(): Promise<BackupTarget | null>;
  /** Asks the writer for permission again (browser); the desktop answers as current. */
  reconnect(): Promise<BackupTarget | null>;
  choose(suggestedName: string): Promise<BackupTarget | null>;
  stop(): Promise<void>;
  /** True when the text was written. */
  write(text: string): Promise<boolean>;
}

const labelOf = (data: unknown): BackupTarget | null => {
  const label = (data as { label?: unknown } | undefined)?.label;
  return typeof label === 'string' ? { label } : null;
};

export function desktopBackup(bridge: ShellBridge): Backup {
  const supported = bridge.capabilities?.backupFile === true;
  const current = async () => {
    if (!supported) return null;
    const reply = await callShell(bridge, 'backup:target');
    return reply.ok === true ? labelOf(reply.value) : null;
  };
  return {
    supported,
    current,
    reconnect: current,
    async choose(suggestedName) {
      if (!supported) return null;
      const reply = await callShell(bridge, 'backup:choose', { suggestedName });
      return reply.ok === true ? labelOf(reply.value) : null;
    },
    async stop() {
      if (supported) await callShell(bridge, 'backup:forget');
    },
    async write(contents) {
      if (!supported) return false;
      return (await callShell(bridge, 'backup:write', { contents })).ok === true;
    },
  };
}

// ---- The browser: a file handle kept in IndexedDB. ----

type Permission = 'granted' | 'denied' | 'prompt';

/** What the page needs of a File System Access file handle. */
export interface FileHandle {
  name: string;
  queryPermission?(options: { mode: 'readwrite' }): Promise<Permission>;
  requestPermission?(options: { mode: 'readwrite' }): Promise<Permission>;
  createWritable(): Promise<{ write(data: string): Promise<void>; close(): Promise<void> }>;
}

const kDatabase = 'fennel-backup';
const kHandles = 'handles';
const kTargetKey = 'target';

const settle = <T>(request: IDBRequest<T>) =>
  new Promise<T>((done, fail) => {
    request.onsuccess = () => done(request.result);
    request.onerror = () => fail(request.error);
  });

/** Opens the database, runs one request in one transaction on "handles", and closes it. */
async function onHandles<T>(
  idb: IDBFactory,
  mode: IDBTransactionMode,
  run: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  const opening = idb.open(kDatabase, 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(kHandles);
  const db = await settle(opening);
  try {
    const transaction = db.transaction(kHandles, mode);
    const result = await settle(run(transaction.objectStore(kHandles)));
    await new Promise<void>((done, fail) => {
      transaction.oncomplete = () => done();
      transaction.onerror = () => fail(transaction.error);
      transaction.onabort = () => fail(transaction.error);
    });
    return result;
  } finally {
    db.close();
  }
}

/** Whether the page may write through the handle; asks the writer only when allowed to. */
export async function mayWrite(handle: FileHandle, ask: boolean): Promise<boolean> {
  try {
    const state = handle.queryPermission
      ? await handle.queryPermission({ mode: 'readwrite' })
      : 'granted';
    if (state === 'granted') return true;
    if (!ask) return false;
    const asked = handle.requestPermission
      ? await handle.requestPermission({ mode: 'readwrite' })
      : 'denied';
    return asked === 'granted';
  } catch {
    return false;
  }
}

type Picker = (options: {
  suggestedName: string;
  types: { description: string; accept: Record<string, string[]> }[];
}) => Promise<FileHandle>;

export function browserBackup(win: Window): Backup {
  const idb = (win as { indexedDB?: IDBFactory }).indexedDB;
  const picker = (win as unknown as { showSaveFilePicker?: Picker }).showSaveFilePicker;
  if (!idb || typeof picker !== 'function') return unsupportedBackup;
  const stored = () => onHandles<FileHandle | undefined>(idb, 'readonly', (s) => s.get(kTargetKey));
  const forget = () => onHandles(idb, 'readwrite', (s) => s.delete(kTargetKey));
  return {
    supported: true,
    async current() {
      try {
        const handle = await stored();
        if (!handle) return null;
        return (await mayWrite(handle, false))
          ? { label: handle.name }
          : { label: handle.name, needsPermission: true };
      } catch {
        return null;
      }
    },
    async reconnect() {
      try {
        const handle = await stored();
        if (!handle) return null;
        if (await mayWrite(handle, true)) return { label: handle.name };
        await forget();
        return null;
      } catch {
        return null;
      }
    },
    async choose(suggestedName) {
      try {
        const handle = await picker.call(win, {
          suggestedName,
          types: [{ description: 'Fountain screenplay', accept: { 'text/plain': ['.fountain'] } }],
        });
        if (!(await mayWrite(handle, true))) return null;
        await onHandles(idb, 'readwrite', (s) => s.put(handle, kTargetKey));
        return { label: handle.name };
      } catch {
        return null;
      }
    },
    async stop() {
      try {
        await forget();
      } catch {
        // Nothing to undo: the handle is gone or was never there.
      }
    },
    async write(text) {
      try {
        const handle = await stored();
        if (!handle || !(await mayWrite(handle, false))) return false;
        const writable = await handle.createWritable();
        await writable.write(text);
        await writable.close();
        return true;
      } catch {
        return false;
      }
    },
  };
}

const unsupportedBackup: Backup = {
  supported: false,
  current: async () => null,
  reconnect: async () => null,
  choose: async () => null,
  stop: async () => undefined,
  write: async () => false,
};

/** The mirror this page can have: the host's, the browser's, or none. */
export function backupFor(win: Window, bridge: ShellBridge | undefined): Backup {
  return bridge ? desktopBackup(bridge) : browserBackup(win);
}
