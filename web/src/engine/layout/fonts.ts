// The carried fonts among the page's assets. The build copies them from their packages
// into build/fonts; the bundler gives each its address.

import courierPrimeBold from '../../../../build/fonts/CourierPrime-Bold.ttf?url';
import courierPrimeBoldItalic from '../../../../build/fonts/CourierPrime-BoldItalic.ttf?url';
import courierPrimeItalic from '../../../../build/fonts/CourierPrime-Italic.ttf?url';
import courierPrime from '../../../../build/fonts/CourierPrime-Regular.ttf?url';
import notoSansBengali from '../../../../build/fonts/NotoSansBengali-Regular.ttf?url';
import notoSansDevanagari from '../../../../build/fonts/NotoSansDevanagari-Regular.ttf?url';
import notoSansGujarati from '../../../../build/fonts/NotoSansGujarati-Regular.ttf?url';
import notoSansGurmukhi from '../../../../build/fonts/NotoSansGurmukhi-Regular.ttf?url';
import notoSansKannada from '../../../../build/fonts/NotoSansKannada-Regular.ttf?url';
import notoSansMalayalam from '../../../../build/fonts/NotoSansMalayalam-Regular.ttf?url';
import notoSansOriya from '../../../../build/fonts/NotoSansOriya-Regular.ttf?url';
import notoSansTamil from '../../../../build/fonts/NotoSansTamil-Regular.ttf?url';
import notoSansTelugu from '../../../../build/fonts/NotoSansTelugu-Regular.ttf?url';
import { FONT_FILES } from './types';

const urls: Record<string, string> = {
  [FONT_FILES.latin]: courierPrime,
  [FONT_FILES.ml]: notoSansMalayalam,
  [FONT_FILES.ta]: notoSansTamil,
  [FONT_FILES.hi]: notoSansDevanagari,
  [FONT_FILES.bn]: notoSansBengali,
  [FONT_FILES.pa]: notoSansGurmukhi,
  [FONT_FILES.gu]: notoSansGujarati,
  [FONT_FILES.or]: notoSansOriya,
  [FONT_FILES.te]: notoSansTelugu,
  [FONT_FILES.kn]: notoSansKannada,
  [FONT_FILES['latin-italic']]: courierPrimeItalic,
  [FONT_FILES['latin-bold']]: courierPrimeBold,
  [FONT_FILES['latin-bold-italic']]: courierPrimeBoldItalic,
};

export function fontUrl(fileName: string): string | undefined {
  return Object.hasOwn(urls, fileName) ? urls[fileName] : undefined;
}
