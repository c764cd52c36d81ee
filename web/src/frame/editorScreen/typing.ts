/**
 * What the writer types in: the screen's input mode (one for the script and the pad editor,
 * remembered under "fennel.input"), whether digits typed in a word become the script's digits
 * ("fennel.input.digits"), and the languages the Format menu can give elements.
 */
import { useState } from 'preact/hooks';
import type { ElementEditor } from '../../editor/editor';
import { isInputMode } from '../../editor/translit';
import { LANGUAGES, STORAGE_KEYS, type InputMode } from '../../engine/types';
import { writeSetting, type Store } from '../../host/store';
import { readSwitch, storeSwitch } from '../view';
import type { MenuEntry } from './menuBar';

export const kInputModeKey = STORAGE_KEYS.input;
export const kInputDigitsKey = STORAGE_KEYS.inputDigits;

/** In the order of the cycle and of the menu. */
export const INPUT_MODES: readonly { id: InputMode; label: string; note: string }[] = [
  { id: 'off', label: 'Latin', note: 'Letters stay as typed' },
  { id: 'ml', label: 'മലയാളം', note: 'Manglish → Malayalam (Mozhi)' },
  { id: 'ta', label: 'தமிழ்', note: 'Tanglish → Tamil' },
  { id: 'hi', label: 'हिन्दी', note: 'ITRANS → Hindi' },
  { id: 'kn', label: 'ಕನ್ನಡ', note: 'ITRANS → Kannada' },
  { id: 'te', label: 'తెలుగు', note: 'ITRANS → Telugu' },
];

const modeEntry = (mode: InputMode) => INPUT_MODES.find((m) => m.id === mode) ?? INPUT_MODES[0]!;

export function readInputMode(store: Store): InputMode {
  const stored = store.read(kInputModeKey);
  return isInputMode(stored) ? stored : 'off';
}

export function nextInputMode(mode: InputMode): InputMode {
  const at = INPUT_MODES.findIndex((m) => m.id === mode);
  return INPUT_MODES[(at + 1) % INPUT_MODES.length]!.id;
}

export const inputModeLabel = (mode: InputMode) => modeEntry(mode).label;

export const inputModeTooltip = (mode: InputMode) =>
  `Typing: ${modeEntry(mode).note}. Click to change. \\word keeps a word Latin`;

/**
 * The screen's mode: read from the store when the screen opens; every change is stored and sent
 * to the editors open at that moment (the script's and, while it is open, the pad's).
 */
export function useInputMode(store: Store, editors: () => (ElementEditor | null)[]) {
  const [mode, setMode] = useState<InputMode>(() => readInputMode(store));
  const [digits, setDigits] = useState(() => readSwitch(store, kInputDigitsKey));
  const choose = (next: InputMode) => {
    setMode(next);
    writeSetting(store, kInputModeKey, next);
    for (const editor of editors()) editor?.setInputMode(next);
  };
  const toggleDigits = () => {
    setDigits(!digits);
    storeSwitch(store, kInputDigitsKey, !digits);
    for (const editor of editors()) editor?.setNativeDigits(!digits);
  };
  return { mode, choose, cycle: () => choose(nextInputMode(mode)), digits, toggleDigits };
}

/** The View menu's "Type …" items, one per mode. */
export function inputModeEntries(mode: InputMode, choose: (mode: InputMode) => void): MenuEntry[] {
  return INPUT_MODES.map((m) => ({
    label: `Type ${m.label}`,
    checked: m.id === mode,
    action: () => choose(m.id),
  }));
}

/** The View menu's switch for the digits typed in a word; off, they stay 0–9. */
export function digitsEntry(on: boolean, toggle: () => void): MenuEntry {
  return { label: 'Type native digits', checked: on, action: toggle };
}

/** The Format menu's "Language" items, marked with the current element's language. */
export function languageEntries(
  current: string | null | undefined,
  apply: (lang: string | null) => void,
): MenuEntry[] {
  return LANGUAGES.map(({ lang, label }) => ({
    label,
    checked: current !== undefined && current === lang,
    action: () => apply(lang),
  }));
}
