/**
 * The editor screen's commands, once: the table each menu, the rail and the screen's own
 * key bindings read. The menus and the rail are lists of command ids, so where a command
 * appears is said apart from what it does.
 */
import type { ElementEditor } from '../../editor/editor';
import { labelOfType } from '../../engine';
import { ELEMENT_TYPES, type ElementType } from '../../engine/types';
import type { ViewProps } from '../viewProps';
import type { Menu, MenuEntry } from './menuBar';
import { elementShortcut, type Platform } from './platform';
import { menuEntry, useBoundChords, type ScreenCommand } from './screenCommands';
import type { SheetControl } from './sheet';
import {
  digitsEntry,
  inputModeEntries,
  inputModeLabel,
  inputModeTooltip,
  languageEntries,
  type useInputMode,
} from './typing';
import type { SidePanelControl } from './useSidePanel';

/** What the commands act on: the screen's state and the ways it changes. */
export interface ScreenCommandHost extends ViewProps {
  platform: Platform;
  newScript: () => void;
  goHome: () => void;
  chooseFile: () => void;
  openExport: () => void;
  /** Writes the script to the library at once. */
  save: () => void;
  titleSheet: SheetControl;
  sidePanel: SidePanelControl;
  find: { open: boolean; summon: () => void; close: () => void };
  outline: { on: boolean; toggle: () => void };
  drawer: { shown: boolean; toggle: () => void };
  input: ReturnType<typeof useInputMode>;
  /** The element type at the cursor. */
  cursorType: () => ElementType | null;
  /** The editor commands act on: the pad's while it is open, else the script's. */
  active: () => ElementEditor | null;
  /** Runs an editor command on the active editor, which takes the focus back. */
  act: (command: (e: ElementEditor) => void) => void;
  /** After a command that leaves the script as it was, the writer types on where they were. */
  backToWriting: () => void;
  /** The Format menu's production entries, given the switch that shows scene numbers. */
  productionMenus: (showNumbers: MenuEntry) => MenuEntry[];
}

// Built afresh whenever it is read, so that check marks and disabled states are current
// when a menu opens.
function commandTable(host: ScreenCommandHost) {
  const { platform, titleSheet, sidePanel, find, input, act } = host;
  const titleOpen = titleSheet.state === 'open';
  const zen = host.view.mode === 'zen';
  // Asked only when a menu opens: finding the speech's cue walks the document.
  let cueDual: boolean | null | undefined;
  const dualNow = () =>
    cueDual === undefined ? (cueDual = host.active()?.dualState() ?? null) : cueDual;
  return {
    newScript: { label: 'New script', run: host.newScript },
    open: { label: 'Open…', run: host.chooseFile },
    titlePage: {
      label: 'Title page',
      on: titleOpen,
      run: titleSheet.toggle,
      rail: {
        icon: '❡',
        item: 'title-page',
        title: 'Title, credit, author, draft date, contact — what the exported file opens with',
      },
    },
    export: {
      label: 'Export…',
      chord: { key: 'E', shift: true },
      run: host.openExport,
      rail: { icon: '⇪', label: 'Export', title: 'Save a .fountain copy' },
    },
    scripts: { label: 'Scripts', run: host.goHome, rail: { icon: '▤' } },
    // Ctrl or ⌘ with S writes the script at once, where the browser would save the page.
    save: { label: 'Save', chord: { key: 'S', bound: true }, run: host.save },
    undo: { label: 'Undo', chord: { key: 'Z' }, run: () => act((e) => e.undo()) },
    redo: { label: 'Redo', chord: { key: 'Z', shift: true }, run: () => act((e) => e.redo()) },
    find: {
      label: 'Find & replace…',
      chord: { key: 'F', bound: true },
      run: find.summon,
      rail: {
        icon: '⌕',
        label: 'Find',
        item: 'find',
        title: 'Find and replace (⌘F / Ctrl+F)',
        pressed: find.open,
        run: () => (find.open ? find.close() : find.summon()),
      },
    },
    // Characters are renamed from Analysis, which lists them with a rename button each.
    chooseCharacterToRename: {
      label: 'Rename character…',
      run: () => sidePanel.open('analysis'),
    },
    setType: ELEMENT_TYPES.map((type, i): ScreenCommand => ({
      label: labelOfType(type),
      shortcut: elementShortcut(platform, i + 1),
      on: host.cursorType() === type,
      run: () => act((e) => e.setType(type)),
    })),
    dual: {
      label: 'Dual dialogue',
      chord: { key: 'D', shift: true },
      get on() {
        return dualNow() === true;
      },
      get disabled() {
        return dualNow() === null;
      },
      run: () => act((e) => e.toggleDual()),
    },
    sceneNumbers: {
      label: 'Scene numbers',
      on: host.numbers,
      run: () => host.setNumbers(!host.numbers),
    },
    revisionMarks: {
      label: 'Revision marks',
      on: host.revisionMarks,
      run: () => host.setRevisionMarks(!host.revisionMarks),
    },
    typewriter: {
      label: 'Typewriter scrolling',
      on: host.typewriter,
      run: () => host.setTypewriter(!host.typewriter),
    },
    outline: {
      label: 'Outline',
      on: host.outline.on,
      run: host.outline.toggle,
      rail: { icon: '☰', item: 'outline', title: 'Scene list beside the page' },
    },
    pad: {
      label: 'Pad',
      on: sidePanel.panel === 'pad',
      run: () => sidePanel.toggle('pad'),
      rail: { icon: '✎', item: 'pad' },
    },
    analysis: {
      label: 'Analysis',
      on: sidePanel.panel === 'analysis',
      run: () => sidePanel.toggle('analysis'),
      rail: { icon: '◔', item: 'analysis' },
    },
    history: {
      label: 'History',
      on: sidePanel.panel === 'history',
      run: () => sidePanel.toggle('history'),
      rail: { icon: '↺', item: 'history' },
    },
    zen: {
      label: 'Zen',
      shortcut: 'Esc leaves',
      on: zen,
      run: () => host.setView({ mode: zen ? 'classic' : 'zen' }),
      rail: { icon: '◯', item: 'zen', title: 'Zen — the page alone (Esc returns)' },
    },
    inputMode: {
      label: inputModeLabel(input.mode),
      on: input.mode !== 'off',
      run: () => {
        input.cycle();
        host.backToWriting();
      },
      rail: { icon: '⌨', item: 'input-mode', title: inputModeTooltip(input.mode) },
    },
    fountain: {
      label: 'Fountain source',
      on: host.drawer.shown,
      run: host.drawer.toggle,
      rail: {
        icon: '⌗',
        label: 'Fountain',
        item: 'fountain',
        title: 'Show the Fountain this script serializes to',
      },
    },
  } satisfies Record<string, ScreenCommand | ScreenCommand[]>;
}

export type ScreenCommands = ReturnType<typeof commandTable>;
export type CommandId = keyof ScreenCommands;

/** Menu entries that are not one command: several, or made elsewhere. */
type EntryGroup = 'language' | 'production' | 'inputModes' | 'digits';

type MenuItem = CommandId | EntryGroup | 'rule';

const kMenus: { title: string; items: MenuItem[] }[] = [
  { title: 'File', items: ['newScript', 'open', 'titlePage', 'export', 'rule', 'scripts'] },
  { title: 'Edit', items: ['undo', 'redo', 'rule', 'find', 'chooseCharacterToRename'] },
  {
    title: 'Format',
    items: ['setType', 'rule', 'dual', 'language', 'rule', 'production', 'typewriter'],
  },
  {
    title: 'View',
    items: [
      'outline',
      'rule',
      'pad',
      'analysis',
      'history',
      'rule',
      'zen',
      'rule',
      'inputModes',
      'digits',
      'revisionMarks',
      'rule',
      'fountain',
    ],
  },
];

/** The rail's buttons from top to bottom; the view menu closes it. */
export const kRail: (Exclude<CommandId, 'setType'> | 'separator' | 'spacer')[] = [
  'scripts',
  'separator',
  'outline',
  'titlePage',
  'pad',
  'analysis',
  'history',
  'find',
  'spacer',
  'export',
  'fountain',
  'zen',
  'inputMode',
];

function groupEntries(
  group: EntryGroup,
  host: ScreenCommandHost,
  commands: ScreenCommands,
): MenuEntry[] {
  const { input } = host;
  switch (group) {
    case 'language':
      return [
        {
          label: 'Language',
          submenu: () =>
            languageEntries(host.active()?.language(), (lang) =>
              host.act((e) => e.setLanguage(lang)),
            ),
        },
      ];
    case 'production':
      return host.productionMenus(
        menuEntry(host.platform, { ...commands.sceneNumbers, label: 'Show scene numbers' }),
      );
    case 'inputModes':
      return inputModeEntries(input.mode, (mode) => {
        input.choose(mode);
        host.backToWriting();
      });
    case 'digits':
      return [
        digitsEntry(input.digits, () => {
          input.toggleDigits();
          host.backToWriting();
        }),
      ];
  }
}

function menuEntries(items: readonly MenuItem[], host: ScreenCommandHost): MenuEntry[] {
  const commands = commandTable(host);
  return items.flatMap((item): MenuEntry[] => {
    if (item === 'rule') return ['rule'];
    if (item in commands) {
      const command: ScreenCommand | ScreenCommand[] = commands[item as CommandId];
      return [command].flat().map((c) => menuEntry(host.platform, c));
    }
    return groupEntries(item as EntryGroup, host, commands);
  });
}

/**
 * The screen's commands as they stand this render, its menus, and the chords it binds while
 * it is open.
 */
export function useScreenCommands(host: ScreenCommandHost): {
  commands: ScreenCommands;
  menus: Menu[];
} {
  const commands = commandTable(host);
  // Read when a key is pressed, so the latest table acts.
  useBoundChords(() => Object.values(commandTable(host)).flat());
  const menus = kMenus.map(({ title, items }) => ({
    title,
    entries: () => menuEntries(items, host),
  }));
  return { commands, menus };
}
