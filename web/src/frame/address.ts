/**
 * The page address of the open script, "#/script/ID", so that a reload, Back and Forward
 * reopen the script the writer was in. Home is the address without that fragment.
 */

const kScriptPath = /^#\/script\/([0-9A-Za-z-]{1,64})$/;

/** The script id an address fragment names, or null. */
export function scriptInAddress(hash: string): string | null {
  return kScriptPath.exec(hash)?.[1] ?? null;
}

/** The fragment for an open script, or "" for home. */
export const addressFor = (id: string | null): string => (id === null ? '' : `#/script/${id}`);

/**
 * Keeps the address in step with the open script: a new entry when the writer moves, a
 * replaced one when the address was wrong for where they already are (a missing script).
 */
export function showInAddress(win: Window, id: string | null, replace = false): void {
  if (scriptInAddress(win.location.hash) === id) return;
  const { pathname, search } = win.location;
  const url = `${pathname}${search}${addressFor(id)}`;
  if (replace) win.history.replaceState(win.history.state, '', url);
  else win.history.pushState(null, '', url);
}
