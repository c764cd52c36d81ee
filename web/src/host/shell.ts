/**
 * The desktop host's bridge object. This module is the only one that calls it; the page is in
 * the desktop exactly when the object is present.
 */

export interface ShellReply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

export interface ShellBridge {
  platform: string;
  shell: string;
  version: string;
  apiBase: string;
  linkBase: string;
  capabilities: Record<string, boolean>;
  call(message: { type: string; payload?: unknown }): Promise<ShellReply>;
}

export function shellBridge(scope: object = globalThis): ShellBridge | undefined {
  const bridge = (scope as { __FENNEL_SHELL__?: ShellBridge }).__FENNEL_SHELL__;
  return bridge && typeof bridge === 'object' ? bridge : undefined;
}

/** Sends a shell call; across the boundary nothing is raised, a failure is an `ok: false` reply. */
export async function callShell(
  bridge: ShellBridge,
  type: string,
  payload?: unknown,
): Promise<ShellReply> {
  try {
    const reply = await bridge.call(payload === undefined ? { type } : { type, payload });
    return reply && typeof reply === 'object' ? reply : { ok: false, error: 'no reply' };
  } catch (error) {
    return { ok: false, error: String(error) };
  }
}
