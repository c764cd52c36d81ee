/** Where the application runs, as far as shortcut labels care: macOS or not, desktop or browser. */
import { shellBridge } from '../../host/shell';

export interface Platform {
  mac: boolean;
  desktop: boolean;
}

export function detectPlatform(scope: Window = window): Platform {
  const bridge = shellBridge(scope);
  if (bridge) return { mac: bridge.platform === 'macos', desktop: true };
  const nav = scope.navigator;
  const said = nav.platform || nav.userAgent;
  return { mac: /Mac|iPhone|iPad/.test(said), desktop: false };
}

/** Shortcut labels: the shift piece, then the command piece, then the key. */
export function shortcut(platform: Platform, key: string, shift = false): string {
  const mod = platform.mac ? '⌘' : 'Ctrl+';
  const shiftPiece = shift ? (platform.mac ? '⇧' : 'Shift+') : '';
  return `${shiftPiece}${mod}${key}`;
}

/** The element shortcut: the plain form in the desktop host, the Alt form in a browser. */
export function elementShortcut(platform: Platform, digit: number): string {
  if (platform.mac) return platform.desktop ? `⌘${digit}` : `⌥⌘${digit}`;
  return platform.desktop ? `Ctrl+${digit}` : `Ctrl+Alt+${digit}`;
}

/** The element shortcut as assistive technology names keys: "Control+Alt+1". */
export function elementKeyDescription(platform: Platform, digit: number): string {
  return `${platform.mac ? 'Meta+' : 'Control+'}${platform.desktop ? '' : 'Alt+'}${digit}`;
}

/** The dual dialogue keys as the element bar names them: command first outside macOS. */
export const dualKeys = (platform: Platform): string => (platform.mac ? '⇧⌘D' : 'Ctrl+Shift+D');
