// The carried fonts among the page's assets. The build copies them from their packages
// into build/fonts and writes the table of their addresses from the engine's face table.

import { FONT_URLS } from '../../../../build/generated/engine/fontUrls';

export function fontUrl(fileName: string): string | undefined {
  return Object.hasOwn(FONT_URLS, fileName) ? FONT_URLS[fileName] : undefined;
}
