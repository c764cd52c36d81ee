// The carried fonts among the page's assets. The build copies them from their packages
// into build/fonts; the bundler gives each its address.

import courierPrime from '../../../../build/fonts/CourierPrime-Regular.ttf?url';
import notoSansMalayalam from '../../../../build/fonts/NotoSansMalayalam-Regular.ttf?url';
import notoSansTamil from '../../../../build/fonts/NotoSansTamil-Regular.ttf?url';
import { FONT_FILES } from './types';

const urls: Record<string, string> = {
  [FONT_FILES.latin]: courierPrime,
  [FONT_FILES.ml]: notoSansMalayalam,
  [FONT_FILES.ta]: notoSansTamil,
};

export function fontUrl(fileName: string): string | undefined {
  return Object.hasOwn(urls, fileName) ? urls[fileName] : undefined;
}
