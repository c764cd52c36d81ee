// The spelling dictionaries among the page's assets. The build copies them from their
// packages into build/dictionaries (each with its licence beside it); the bundler gives each
// file its address, so the desktop program carries them in its asset table with the rest.
// A dictionary is fetched the first time a script needs it, and handed to the engine once.

import enUSAff from '../../../build/dictionaries/en_US.aff?url';
import enUSDic from '../../../build/dictionaries/en_US.dic?url';
import enUSCopyright from '../../../build/dictionaries/en_US.copyright?url';
import enGBAff from '../../../build/dictionaries/en_GB.aff?url';
import enGBDic from '../../../build/dictionaries/en_GB.dic?url';
import enGBCopyright from '../../../build/dictionaries/en_GB.copyright?url';
import mlAff from '../../../build/dictionaries/ml.aff?url';
import mlDic from '../../../build/dictionaries/ml.dic?url';
import mlCopyright from '../../../build/dictionaries/ml.copyright?url';
import hiAff from '../../../build/dictionaries/hi.aff?url';
import hiDic from '../../../build/dictionaries/hi.dic?url';
import hiCopyright from '../../../build/dictionaries/hi.copyright?url';
import teAff from '../../../build/dictionaries/te.aff?url';
import teDic from '../../../build/dictionaries/te.dic?url';
import teCopyright from '../../../build/dictionaries/te.copyright?url';
import taAff from '../../../build/dictionaries/ta.aff?url';
import taDic from '../../../build/dictionaries/ta.dic?url';
import taCopyright from '../../../build/dictionaries/ta.copyright?url';
import knAff from '../../../build/dictionaries/kn.aff?url';
import knDic from '../../../build/dictionaries/kn.dic?url';
import knCopyright from '../../../build/dictionaries/kn.copyright?url';
import { spellLoad } from './index';

interface DictionaryFiles {
  aff: string;
  dic: string;
  copyright: string;
}

const files: Record<string, DictionaryFiles> = {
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
  return Object.hasOwn(files, dictionary) ? files[dictionary]!.copyright : undefined;
}

const loads = new Map<string, Promise<boolean>>();

/**
 * Fetches a dictionary and hands it to the engine, once: later calls share the first one's
 * answer. A failed fetch (offline before it was ever cached) may be tried again later.
 */
export function loadDictionary(dictionary: string): Promise<boolean> {
  let load = loads.get(dictionary);
  if (load) return load;
  const urls = Object.hasOwn(files, dictionary) ? files[dictionary] : undefined;
  if (!urls) return Promise.resolve(false);
  const text = (url: string) =>
    fetch(url).then((response) => {
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return response.text();
    });
  load = Promise.all([text(urls.aff), text(urls.dic)])
    .then(([aff, dic]) => spellLoad(dictionary, aff, dic))
    .catch(() => {
      loads.delete(dictionary);
      return false;
    });
  loads.set(dictionary, load);
  return load;
}
