/**
 * The script's own spelling words ("Add to this script's words"). They are kept with the script
 * as its document's `words` (an array of strings among its further keys), so the library record,
 * the project file and a share carry them wherever the script goes.
 */
import { useMemo, useState } from 'preact/hooks';
import type { ScriptDocument } from '../../engine/types';

type Extra = ScriptDocument['extra'];

const kWordsKey = 'words';

export function wordsOf(extra: Extra): string[] {
  const words = extra?.[kWordsKey];
  return Array.isArray(words) ? words.filter((w): w is string => typeof w === 'string') : [];
}

export function withWord(extra: Extra, word: string): Extra {
  const words = wordsOf(extra);
  if (words.includes(word)) return extra;
  return { ...extra, [kWordsKey]: [...words, word] };
}

export function useScriptWords(initial: Extra) {
  const [extra, setExtra] = useState<Extra>(initial);
  const words = useMemo(() => wordsOf(extra), [extra]);
  return { extra, words, addWord: (word: string) => setExtra((now) => withWord(now, word)) };
}
