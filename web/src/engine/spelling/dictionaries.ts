// The spelling dictionaries among the page's assets. The build copies them from their
// packages into build/dictionaries (each with its licence beside it); the bundler gives each
// file its address, so the desktop program carries them in its asset table with the rest.
// Only the spelling worker fetches them, each the first time a script needs it.

import enUSAff from '../../../../build/dictionaries/en_US.aff?url';
import enUSDic from '../../../../build/dictionaries/en_US.dic?url';
import enUSCopyright from '../../../../build/dictionaries/en_US.copyright?url';
import enGBAff from '../../../../build/dictionaries/en_GB.aff?url';
import enGBDic from '../../../../build/dictionaries/en_GB.dic?url';
import enGBCopyright from '../../../../build/dictionaries/en_GB.copyright?url';
import mlAff from '../../../../build/dictionaries/ml.aff?url';
import mlDic from '../../../../build/dictionaries/ml.dic?url';
import mlCopyright from '../../../../build/dictionaries/ml.copyright?url';
import hiAff from '../../../../build/dictionaries/hi.aff?url';
import hiDic from '../../../../build/dictionaries/hi.dic?url';
import hiCopyright from '../../../../build/dictionaries/hi.copyright?url';
import teAff from '../../../../build/dictionaries/te.aff?url';
import teDic from '../../../../build/dictionaries/te.dic?url';
import teCopyright from '../../../../build/dictionaries/te.copyright?url';
import taAff from '../../../../build/dictionaries/ta.aff?url';
import taDic from '../../../../build/dictionaries/ta.dic?url';
import taCopyright from '../../../../build/dictionaries/ta.copyright?url';
import knAff from '../../../../build/dictionaries/kn.aff?url';
import knDic from '../../../../build/dictionaries/kn.dic?url';
import knCopyright from '../../../../build/dictionaries/kn.copyright?url';
import type { DictionaryFiles } from './module';

interface DictionaryUrls {
  aff: string;
  dic: string;
  copyright: string;
}

const urls: Record<string, DictionaryUrls> = {
  en_US: { aff: enUSAff, dic: enUSDic, copyright: enUSCopyright },
  en_GB: { aff: enGBAff, dic: enGBDic, copyright: enGBCopyright },
  ml: { aff: mlAff, dic: mlDic, copyright: mlCopyright },
  hi: { aff: hiAff, dic: hiDic, copyright: hiCopyright },
  te: { aff: teAff, dic: teDic, copyright: teCopyright },
  ta: { aff: taAff, dic: taDic, copyright: taCopyright },
  kn: { aff: knAff, dic: knDic, copyright: knCopyright },
};

/** The address of a dictionary's licence file. */
export function dictionaryLicenceUrl(dictionary: string): string | undefined {
  return Object.hasOwn(urls, dictionary) ? urls[dictionary]!.copyright : undefined;
}

/** A dictionary's two files from the page's assets; null when it is not one we carry. */
export async function fetchDictionary(dictionary: string): Promise<DictionaryFiles | null> {
  const files = Object.hasOwn(urls, dictionary) ? urls[dictionary] : undefined;
  if (!files) return null;
  const bytes = async (url: string) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
  };
  const [aff, dic] = await Promise.all([bytes(files.aff), bytes(files.dic)]);
  return { aff, dic };
}
