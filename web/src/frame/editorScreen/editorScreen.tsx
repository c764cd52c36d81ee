/**
 * The editor screen: one script open in the element editor, framed by the rail, the menu bar
 * and title field, the outline of scenes, the Fountain source drawer and the status line. It
 * holds the script while it is open and writes it to the library 400 ms after each change and
 * when it closes.
 */
import { memo } from 'preact/compat';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ElementEditorView } from '../../editor/elementEditor';
import type { ElementEditor, SuggestionKey } from '../../editor/editor';
import type { Paper, ScriptFields } from '../../engine/layout/types';
import {
  analyzeScript,
  fileNameStem,
  labelOfType,
  isElementType,
  writeFountainFile,
} from '../../engine';
import {
  ELEMENT_TYPES,
  type Element,
  type RevisionSet,
  type ScriptDocument,
  type TitlePage,
} from '../../engine/types';
import { onCommand, postCommand } from '../commands';
import { FileChooser, type FileChooserHandle } from '../fileChooser';
import { Brand, Rail, RailSeparator, RailSpacer } from '../rail';
import type { Store } from '../store';
import { paperLabel } from '../view';
import { useLibrarySave, type BindClose } from '../useLibrarySave';
import { setLength } from '../library';
import { SaveRefusedNotice } from './saveRefusedNotice';
import { ViewMenu } from '../viewMenu';
import type { ViewProps } from '../viewProps';
import { MenuBar, type Menu } from './menuBar';
import { detectPlatform, elementShortcut, type Platform } from './platform';
import { menuEntry, RailCommand, useBoundChords, type ScreenCommand } from './screenCommands';
import { fountainSource, scenesOf, statusFacts, windowTitle, type Scene } from './screenFacts';
import { useEstimate } from './useEstimate';
import { useExactPages } from './useExactPages';
import { useCursor, useCursorStore, type Cursor } from './cursor';
import { useAfterPaint } from './afterPaint';
import { useScriptWords } from './useScriptWords';
import { PadSheet } from './padSheet';
import { useSheet } from './sheet';
import { TitlePageSheet, withField } from './titlePageSheet';
import {
  digitsEntry,
  inputModeEntries,
  inputModeLabel,
  inputModeTooltip,
  languageEntries,
  useInputMode,
} from './typing';
import { useExport } from '../../export/useExport';
import { useVersions } from '../../safety/useVersions';
import { restoredMessage, versionElements, versionsOldestFirst } from '../../safety/versions';
import { MessageDialog } from '../dialogs';
import { shellBridge } from '../shell';
import { autosaveHost, discardAutosave } from '../../safety/autosave';
import { backupFor } from '../../safety/backup';
import { useAutosave } from '../../safety/useAutosave';
import { useMirror, type Mirror } from '../../safety/useMirror';
import { HistoryPanel } from './historyPanel';
import { AnalysisPanel } from './analysisPanel';
import { RenameDialog } from './renameDialog';
import { renameCommand, renameList, renamedMessage, renamePlan } from '../../editor/rename';
import { ElementBar } from './elementBar';
import { speechCueLookup } from './elementLists';
import { SuggestionPopup, SuggestionStrip, useSuggestions } from './suggestions';
import { FindBar, replaceEverywhere } from './findBar';
import { screenRegions, useKeyboardReach } from './keyboardReach';
import { useCrowded } from './crowded';
import { useProduction } from './production';
import { findVersion } from '../../safety/versions';
import './editorScreen.css';

export interface EditorScreenProps extends ViewProps {
  store: Store;
  id: string;
  document: ScriptDocument;
  goHome: () => void;
  newScript: () => void;
  bindClose: BindClose;
  /** The autosave this script was recovered from, moved aside once the copy's own is written. */
  recoveredFrom?: string;
}

/** A script without a pad gets one empty action to start from. */
const newPad = (): Element[] => [{ type: 'action', text: '', lang: null }];

// Typing inside an element leaves the scenes as they were, so the list is not diffed again.
const Outline = memo(function Outline({
  scenes,
  choose,
  over,
}: {
  scenes: Scene[];
  choose: (scene: Scene) => void;
  /** Lying over the page rather than beside it. */
  over: boolean;
}) {
  return (
    <aside class={over ? 'outline outline-over' : 'outline'} aria-label="Scenes">
      {/* Keyed by place in the list: an element added or removed above a scene moves its
          index, and a key that followed it would have every button after the edit made anew. */}
      {scenes.map((scene, place) => (
        <button
          type="button"
          key={place}
          class={scene.section ? 'outline-scene outline-section' : 'outline-scene'}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => choose(scene)}
        >
          <span class="outline-n">{scene.section ? '#'.repeat(scene.section) : scene.n}</span>
          <span class="outline-text">{scene.text}</span>
        </button>
      ))}
    </aside>
  );
});

/** Too narrow for the outline beside the page. */
const narrowScreen = () =>
  typeof window !== 'undefined' && window.matchMedia?.('(max-width: 900px)').matches === true;

/** How long the status line says "just now" after Ctrl+S. */
const kSavedNowMs = 2500;

/** True for a while after each count change above zero. */
function useRecent(count: number): boolean {
  const [recent, setRecent] = useState(false);
  useEffect(() => {
    if (count === 0) return;
    setRecent(true);
    const timer = setTimeout(() => setRecent(false), kSavedNowMs);
    return () => clearTimeout(timer);
  }, [count]);
  return recent;
}

function StatusLine({
  elements,
  cursor,
  enginePages,
  paper,
  mirror,
  savedNow,
  refused,
  progress,
  opening,
  revision,
}: {
  elements: readonly Element[];
  cursor: Cursor;
  enginePages: number | null;
  paper: Paper;
  mirror: Mirror;
  savedNow: number;
  /** The browser refused the last library write. */
  refused: boolean;
  /** Work under way that the writer waits for, such as a PDF being made. */
  progress: string | null;
  /** How much of a long script is drawn while it opens, in percent; null once it all is. */
  opening: number | null;
  /** The revision set marking changes, when one is. */
  revision: RevisionSet | null;
}) {
  const current = useCursor(cursor);
  const justSaved = useRecent(savedNow);
  const estimate = useEstimate(elements, enginePages !== null);
  const facts = useMemo(
    () => statusFacts(elements, enginePages, estimate),
    [elements, enginePages, estimate],
  );
  return (
    <footer class="status-line">
      {opening !== null && (
        <span class="status-item" data-status="opening" role="status">
          Opening… {opening}%
        </span>
      )}
      {revision !== null && (
        <span
          class="status-item status-revision"
          data-status="revision"
          title={`Every element you add or change is marked ${revision.name}`}
        >
          <span class="revision-swatch" style={{ background: revision.color }} aria-hidden="true" />{' '}
          {revision.name} revision
        </span>
      )}
      <span class="status-item" data-status="element">
        Element <b>{current.type ? labelOfType(current.type) : '—'}</b>
      </span>
      <span class="status-item" data-status="counts">
        {facts.counts}
      </span>
      <span
        class="status-item"
        data-status="pages"
        title={
          facts.pagesExact
            ? `Laid out by the engine: the pages the PDF will have, ${paperLabel(paper)}`
            : 'An estimate from line counts — the exact count appears once the layout engine has loaded'
        }
      >
        {facts.pages}
      </span>
      <span
        class="status-item"
        data-status="minutes"
        title="Rough estimate — real page timing arrives with the layout engine"
      >
        {facts.minutes}
      </span>
      <span class="status-item desktop-only" data-status="languages">
        Languages {facts.languages}
      </span>
      <span class="status-item" data-status="saved" title="Where this script is saved right now">
        {refused ? (
          <span class="status-pending">Not saved on this device</span>
        ) : (
          <>
            Saved <b>device</b>
          </>
        )}
        {justSaved && !refused && <span class="status-just-saved"> just now</span>}
        {mirror.target &&
          (mirror.lastWriteAt !== null ? (
            <>
              {' · '}
              <b>file</b>
            </>
          ) : (
            <>
              {' · '}
              <span class="status-pending">file pending</span>
            </>
          ))}
      </span>
      <span class="status-item status-progress" role="status">
        {progress}
      </span>
      <span class="status-gap" />
      <span class="status-item status-hint desktop-only">
        <kbd>Tab</kbd> cycle element
      </span>
      <span class="status-item status-hint desktop-only">
        <kbd>Enter</kbd> next element
      </span>
    </footer>
  );
}

function SourceDrawer({ elements }: { elements: readonly Element[] }) {
  const text = useMemo(() => fountainSource(elements), [elements]);
  return (
    <section class="source-drawer" aria-label="Fountain source">
      <pre class="source-text">{text}</pre>
    </section>
  );
}

/**
 * What follows the cursor: the suggestion list (pop-up or strip) and the element bar. A
 * keystroke re-renders these alone, not the screen around them.
 */
function CursorTools(props: {
  cursor: Cursor;
  padActive: boolean;
  active: readonly Element[];
  other: readonly Element[];
  editor: () => ElementEditor | null;
  /** Set to the list's key hook on every render. */
  keyHook: { current: (key: SuggestionKey) => boolean };
  touch: boolean;
  platform: Platform;
  titleOpen: boolean;
  /** The side panels' states: opening one moves the pop-up. */
  panels: readonly boolean[];
  /**
   * A long script is still being drawn: its names are gathered for the suggestions once it
   * is, rather than in the task that shows its first page.
   */
  opening: boolean;
  act: (command: (e: ElementEditor) => void) => void;
}) {
  const { active, touch, titleOpen, act } = props;
  const current = useCursor(props.cursor);
  const suggestions = useSuggestions({
    document: props.padActive ? 'pad' : 'script',
    active,
    other: props.other,
    type: current.type,
    text: current.text,
    index: current.index,
    hidden: titleOpen || props.opening,
    editor: props.editor,
  });
  props.keyHook.current = suggestions.key;
  const [popupPlaced, setPopupPlaced] = useState(true);
  const cueOf = useMemo(speechCueLookup, []);
  const cue = cueOf(active, current.index);
  const dual = cue === null ? null : active[cue]?.dual === true;
  return (
    <>
      <SuggestionPopup
        suggestions={suggestions}
        editor={props.editor}
        touch={touch}
        measureOn={[current.text, current.index, props.padActive, ...props.panels, titleOpen]}
        onPlaced={setPopupPlaced}
      />
      {(touch || !popupPlaced) && <SuggestionStrip suggestions={suggestions} />}
      {!titleOpen && (
        <ElementBar
          platform={props.platform}
          touch={touch}
          current={current.type}
          dual={dual}
          setType={(type) => act((e) => e.setType(type))}
          toggleDual={() => act((e) => e.toggleDual())}
        />
      )}
    </>
  );
}

export function EditorScreen(props: EditorScreenProps) {
  const initial = props.document;
  const [title, setTitle] = useState(initial.title);
  // The screen redraws its whole-script views (outline, status facts, analysis, pages,
  // suggestions, source) a frame after each change. The editor's list as it stands is
  // `live.now()`, and `scriptNow()` the script with it: all that is ever written, kept or sent.
  const live = useAfterPaint<Element[]>(initial.elements);
  /** When the editor last handed over a changed element list. */
  const elementsChangedAt = useRef<number | null>(null);
  const elements = live.shown;
  const [pad, setPad] = useState<Element[]>(() => initial.pad ?? newPad());
  const [titlePage, setTitlePage] = useState<TitlePage>(() => initial.titlePage ?? {});
  const scriptWords = useScriptWords(initial.extra);
  const cursor = useCursorStore();
  // The suggestion list's key hook as last drawn, for the editors to offer their keys to.
  const suggestionKeyOf = useRef<(key: SuggestionKey) => boolean>(() => false);
  const suggestionKey = (key: SuggestionKey) => suggestionKeyOf.current(key);
  // Where the outline cannot sit beside the page it lies over it, so it starts hidden there.
  const [outlineShown, setOutlineShown] = useState(() => !narrowScreen());
  const [drawerShown, setDrawerShown] = useState(false);
  const editor = useRef<ElementEditor | null>(null);
  const padEditor = useRef<ElementEditor | null>(null);
  // The editor reads the settings at each check; a change of them checks the script again.
  useEffect(() => editor.current?.recheckSpelling(), [props.spelling, props.english]);
  const chooser = useRef<FileChooserHandle>(null);
  const platform = useMemo(() => detectPlatform(), []);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [analysisOpen, setAnalysisOpen] = useState(false);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [eighths, setEighths] = useState<number[] | null>(null);
  const [opening, setOpening] = useState<number | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  // What the script editor is created from; a restore hands it a new list and a new key,
  // which re-creates the editor with the restored elements as one fresh content.
  const [content, setContent] = useState({ key: 0, elements: initial.elements });
  // 0 while the find bar is closed; each Mod-F or menu choice counts up and focuses it.
  const [findSummons, setFindSummons] = useState(0);
  const findOpen = findSummons > 0;
  const summonFind = () => setFindSummons((n) => n + 1);

  const production = useProduction(initial, {
    editor: () => editor.current,
    elements: () => live.now(),
    lockPages: async () => {
      const { layoutEngine } = await import('../../engine/layout');
      return (await layoutEngine()).lockPages(scriptNow(), { paper: props.paper });
    },
    backToWriting: () => backToWriting(),
    tell: (text) => setMessage(text),
  });
  const productionFields = production.fields;
  const script = useMemo<ScriptDocument>(() => {
    // Revisions and locks are the production's to say: a field it no longer keeps goes.
    const { revisions: _r, sceneNumbersLocked: _s, lockedPages: _p, ...rest } = initial;
    return {
      ...rest,
      title,
      elements,
      pad,
      titlePage,
      extra: scriptWords.extra,
      ...productionFields,
    };
  }, [initial, title, elements, pad, titlePage, scriptWords.extra, productionFields]);
  // The title, the pad and the title page are shown as they change; only the script's
  // elements can be ahead of `script`. The same object comes back while nothing has changed.
  const scriptNowCache = useRef<{ shown: ScriptDocument; doc: ScriptDocument } | null>(null);
  const scriptNow = (): ScriptDocument => {
    const elementsNow = live.now();
    if (elementsNow === script.elements) return script;
    const cached = scriptNowCache.current;
    if (cached && cached.shown === script && cached.doc.elements === elementsNow) return cached.doc;
    const doc = { ...script, elements: elementsNow };
    scriptNowCache.current = { shown: script, doc };
    return doc;
  };
  const exactPagesNow = useRef<number | null>(null);
  const library = useLibrarySave(
    props.store,
    props.id,
    script,
    props.bindClose,
    scriptNow,
    () => exactPagesNow.current,
  );
  const [savedNow, setSavedNow] = useState(0);
  const versions = useVersions(props.store, props.id, scriptNow);
  const { openExport, exportView, exportProgress } = useExport(() => ({
    id: props.id,
    document: scriptNow(),
    numbers: props.numbers,
    paper: props.paper,
    pages: exactPagesNow.current,
    versions: () => versionsOldestFirst(props.store, props.id),
  }));
  // What the autosave and the mirror write: the file as an export would have it, now.
  const fileText = () => {
    const { title, titlePage, elements, sceneNumbersLocked } = scriptNow();
    return writeFountainFile({ title, titlePage, elements, sceneNumbersLocked }, props.numbers);
  };
  const bridge = useMemo(() => shellBridge(window), []);
  const host = autosaveHost(bridge);
  useAutosave(host, props.id, fileText, () => {
    if (props.recoveredFrom) void discardAutosave(host, props.recoveredFrom);
  });
  const backup = useMemo(() => backupFor(window, bridge), [bridge]);
  const mirror = useMirror(backup, fileText, () => `${fileNameStem(title)}.fountain`);
  // The pages follow the locks: a new scene's lettered number, the kept page breaks.
  const layoutFields = useMemo<ScriptFields>(() => {
    const fields: ScriptFields = {};
    if (productionFields.sceneNumbersLocked) fields.sceneNumbersLocked = true;
    if (productionFields.lockedPages) fields.lockedPages = productionFields.lockedPages;
    return fields;
  }, [productionFields]);
  const exactPages = useExactPages(
    elements,
    props.paper,
    (breaks, lengths) => {
      editor.current?.setExactBreaks(breaks);
      setEighths(lengths);
    },
    undefined,
    layoutFields,
    () => elementsChangedAt.current,
  );
  exactPagesNow.current = exactPages?.pages ?? null;
  // The Recent card gives the same length as the status line.
  useEffect(() => {
    if (exactPagesNow.current === null) return;
    try {
      setLength(props.store, props.id, exactPagesNow.current);
    } catch {
      // A refused write: the next save carries the length.
    }
  }, [exactPages?.pages]);
  const analysis = useMemo(
    () => (analysisOpen ? analyzeScript(elements) : null),
    [analysisOpen, elements],
  );

  useEffect(() => {
    document.title = windowTitle(title);
  }, [title]);
  useEffect(
    () => () => {
      document.title = 'fennel';
    },
    [],
  );

  const touch = typeof navigator !== 'undefined' && navigator.maxTouchPoints >= 1;
  // After a sheet has gone the script editor is the active editor again, and the status
  // line follows its cursor rather than the pad's.
  const backToScript = () => {
    const script = editor.current;
    if (!script) return;
    cursor.set(script.current());
    if (!touch) script.focus();
  };
  const padSheet = useSheet(() => {
    padEditor.current = null;
    backToScript();
  });
  const titleSheet = useSheet(backToScript);
  const padOpen = padSheet.state === 'open';
  const titleOpen = titleSheet.state === 'open';
  const active = () => padEditor.current ?? editor.current;
  const input = useInputMode(props.store, () => [editor.current, padEditor.current]);

  // Commands from menus and events act on the active editor, which then takes the focus back.
  const act = (command: (e: ElementEditor) => void) => {
    const target = active();
    if (!target) return;
    command(target);
    target.focus();
  };
  // After a command that leaves the script as it was, the writer types on where they were.
  const backToWriting = () => {
    if (!touch) active()?.focus();
  };
  // A closing dialog first hands the focus back to what had it before it opened.
  const backToWritingSoon = () => setTimeout(backToWriting, 0);
  const screenRoot = useRef<HTMLDivElement>(null);
  useKeyboardReach(
    window,
    () => screenRoot.current?.querySelector<HTMLElement>('.editor-host .ProseMirror') ?? null,
    () =>
      screenRegions(
        () => screenRoot.current,
        () => editor.current?.focus(),
        () => padEditor.current?.focus(),
      ),
  );

  useEffect(() => {
    const stops = [
      onCommand(window, 'menu:set-element', (payload) => {
        const type = payload.type;
        if (typeof type === 'string' && isElementType(type)) act((e) => e.setType(type));
      }),
      onCommand(window, 'menu:dual', () => act((e) => e.toggleDual())),
      onCommand(window, 'menu:find', () => summonFind()),
    ];
    return () => stops.forEach((stop) => stop());
  }, []);

  // Read again only when the list changes: the render of each keystroke, for the cursor
  // alone, comes before the paint.
  const numbersLocked = productionFields.sceneNumbersLocked === true;
  // The outline of a long script takes a good part of a frame to read and lay out, so it
  // comes a task after the screen and the script's first page.
  const [outlineReady, setOutlineReady] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setOutlineReady(true), 0);
    return () => clearTimeout(timer);
  }, []);
  const currentScenes = useMemo(
    () => (outlineReady ? scenesOf(elements, numbersLocked) : []),
    [outlineReady, elements, numbersLocked],
  );
  const scenesKey = useMemo(
    () =>
      currentScenes
        .map((scene) => `${scene.elIndex}:${scene.section ?? 0}:${scene.n}:${scene.text}`)
        .join('\n'),
    [currentScenes],
  );
  // The key stands for the list: the same scenes keep the same array.
  const scenes = useMemo(() => currentScenes, [scenesKey]);
  const closePadNow = padSheet.closeNow;
  // One side panel at a time: the pad makes way at once for History, History for the pad.
  const togglePad = () => {
    if (padSheet.state !== 'open') {
      setHistoryOpen(false);
      setAnalysisOpen(false);
    }
    padSheet.toggle();
  };
  const toggleHistory = () => {
    if (historyOpen) return setHistoryOpen(false);
    closePadNow();
    setAnalysisOpen(false);
    versions.refresh();
    setHistoryOpen(true);
  };
  const openAnalysis = () => {
    closePadNow();
    setHistoryOpen(false);
    setAnalysisOpen(true);
  };
  const toggleAnalysis = () => (analysisOpen ? setAnalysisOpen(false) : openAnalysis());
  // Counted over the script and the pad as they are before the change.
  const renamePlanOf = (name: string) => renamePlan(name, [...live.now(), ...pad]);
  const applyRename = (oldName: string, newName: string, mentions: boolean) => {
    const plan = renamePlanOf(oldName);
    const options = { mentions };
    setRenaming(null);
    editor.current?.run(renameCommand(oldName, newName, options));
    if (padEditor.current) padEditor.current.run(renameCommand(oldName, newName, options));
    else setPad((old) => renameList(old, oldName, newName, options) ?? old);
    setMessage(renamedMessage(oldName, newName, plan, options));
  };
  const restore = (at: string) => {
    const version = versions.takeForRestore(at);
    if (!version) return;
    const restored = versionElements(version);
    setTitle(version.title);
    // Shown at once, and a change of the replaced editor still waiting is dropped with it.
    live.atOnce(restored);
    setContent((old) => ({ key: old.key + 1, elements: restored }));
    setMessage(restoredMessage(version.at));
  };
  const chooseScene = useCallback(
    (scene: Scene) => {
      closePadNow();
      if (narrowScreen()) setOutlineShown(false);
      setOutlineOver(false);
      editor.current?.moveToElement(scene.elIndex);
    },
    [closePadNow],
  );
  const zen = props.view.mode === 'zen';
  // With a side panel open and no room for the outline too, the outline lies over the page
  // only while asked for, and is back beside it once the panel closes.
  const sheetRef = useRef<HTMLDivElement>(null);
  const crowded = useCrowded(sheetRef, historyOpen || analysisOpen);
  const [outlineOver, setOutlineOver] = useState(false);
  useEffect(() => {
    if (!crowded) setOutlineOver(false);
  }, [crowded]);
  const outlineOn = crowded ? outlineOver : outlineShown;

  const padActive = padSheet.state !== 'closed';
  const activeElements = padActive ? pad : elements;

  const toggleZen = () => props.setView({ mode: zen ? 'classic' : 'zen' });
  // Every command of the screen, once. Built afresh whenever it is read, so that check marks
  // and disabled states are current when a menu opens.
  const commands = () => {
    // Asked only when a menu opens: finding the speech's cue walks the document.
    let cueDual: boolean | null | undefined;
    const dualNow = () =>
      cueDual === undefined ? (cueDual = active()?.dualState() ?? null) : cueDual;
    return {
      newScript: { label: 'New script', run: props.newScript },
      open: { label: 'Open…', run: () => chooser.current?.open() },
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
        run: openExport,
        rail: { icon: '⇪', label: 'Export', title: 'Save a .fountain copy' },
      },
      scripts: { label: 'Scripts', run: props.goHome, rail: { icon: '▤' } },
      // Ctrl or ⌘ with S writes the script at once, where the browser would save the page.
      save: {
        label: 'Save',
        chord: { key: 'S', bound: true },
        run: () => {
          if (library.saveNow()) setSavedNow((n) => n + 1);
        },
      },
      undo: { label: 'Undo', chord: { key: 'Z' }, run: () => act((e) => e.undo()) },
      redo: { label: 'Redo', chord: { key: 'Z', shift: true }, run: () => act((e) => e.redo()) },
      find: {
        label: 'Find & replace…',
        chord: { key: 'F', bound: true },
        run: summonFind,
        rail: {
          icon: '⌕',
          label: 'Find',
          item: 'find',
          title: 'Find and replace (⌘F / Ctrl+F)',
          pressed: findOpen,
          run: () => (findOpen ? setFindSummons(0) : summonFind()),
        },
      },
      rename: { label: 'Rename character…', run: openAnalysis },
      setType: ELEMENT_TYPES.map((type, i): ScreenCommand => ({
        label: labelOfType(type),
        shortcut: elementShortcut(platform, i + 1),
        on: cursor.get().type === type,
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
        on: props.numbers,
        run: () => props.setNumbers(!props.numbers),
      },
      revisionMarks: {
        label: 'Revision marks',
        on: props.revisionMarks,
        run: () => props.setRevisionMarks(!props.revisionMarks),
      },
      typewriter: {
        label: 'Typewriter scrolling',
        on: props.typewriter,
        run: () => props.setTypewriter(!props.typewriter),
      },
      outline: {
        label: 'Outline',
        on: outlineOn,
        run: () => (crowded ? setOutlineOver(!outlineOver) : setOutlineShown(!outlineShown)),
        rail: { icon: '☰', item: 'outline', title: 'Scene list beside the page' },
      },
      pad: { label: 'Pad', on: padOpen, run: togglePad, rail: { icon: '✎', item: 'pad' } },
      analysis: {
        label: 'Analysis',
        on: analysisOpen,
        run: toggleAnalysis,
        rail: { icon: '◔', item: 'analysis' },
      },
      history: {
        label: 'History',
        on: historyOpen,
        run: toggleHistory,
        rail: { icon: '↺', item: 'history' },
      },
      zen: {
        label: 'Zen',
        shortcut: 'Esc leaves',
        on: zen,
        run: toggleZen,
        rail: { icon: '◯', item: 'zen', title: 'Zen — the page alone (Esc returns)' },
      },
      inputMode: {
        label: inputModeLabel(input.mode),
        on: input.mode !== 'off',
        run: () => {
          input.cycle();
          backToWriting();
        },
        rail: { icon: '⌨', item: 'input-mode', title: inputModeTooltip(input.mode) },
      },
      fountain: {
        label: 'Fountain source',
        on: drawerShown,
        run: () => setDrawerShown(!drawerShown),
        rail: {
          icon: '⌗',
          label: 'Fountain',
          item: 'fountain',
          title: 'Show the Fountain this script serializes to',
        },
      },
    } satisfies Record<string, ScreenCommand | ScreenCommand[]>;
  };
  useBoundChords(() => Object.values(commands()).flat());
  const entry = (command: ScreenCommand) => menuEntry(platform, command);

  const menus: Menu[] = [
    {
      title: 'File',
      entries: () => {
        const c = commands();
        return [
          entry(c.newScript),
          entry(c.open),
          entry(c.titlePage),
          entry(c.export),
          'rule',
          entry(c.scripts),
        ];
      },
    },
    {
      title: 'Edit',
      entries: () => {
        const c = commands();
        return [entry(c.undo), entry(c.redo), 'rule', entry(c.find), entry(c.rename)];
      },
    },
    {
      title: 'Format',
      entries: () => {
        const c = commands();
        return [
          ...c.setType.map(entry),
          'rule',
          entry(c.dual),
          {
            label: 'Language',
            submenu: () =>
              languageEntries(active()?.language(), (lang) => act((e) => e.setLanguage(lang))),
          },
          'rule',
          ...production.menus(entry({ ...c.sceneNumbers, label: 'Show scene numbers' })),
          entry(c.typewriter),
        ];
      },
    },
    {
      title: 'View',
      entries: () => {
        const c = commands();
        return [
          entry(c.outline),
          'rule',
          entry(c.pad),
          entry(c.analysis),
          entry(c.history),
          'rule',
          entry(c.zen),
          'rule',
          ...inputModeEntries(input.mode, (mode) => {
            input.choose(mode);
            backToWriting();
          }),
          digitsEntry(input.digits, () => {
            input.toggleDigits();
            backToWriting();
          }),
          entry(c.revisionMarks),
          'rule',
          entry(c.fountain),
        ];
      },
    },
  ];
  const rail = commands();
  const showMenuBar = !(platform.desktop && platform.mac);

  return (
    <div class="screen editor" ref={screenRoot}>
      <Rail label="Script">
        <Brand onClick={rail.scripts.run} />
        <RailCommand command={rail.scripts} />
        <RailSeparator />
        <RailCommand command={rail.outline} />
        <RailCommand command={rail.titlePage} />
        <RailCommand command={rail.pad} />
        <RailCommand command={rail.analysis} />
        <RailCommand command={rail.history} />
        <RailCommand command={rail.find} />
        <RailSpacer />
        <RailCommand command={rail.export} />
        <RailCommand command={rail.fountain} />
        <RailCommand command={rail.zen} />
        <RailCommand command={rail.inputMode} />
        <ViewMenu {...props} />
      </Rail>
      <main class="work">
        <header class="topbar">
          <h1 class="visually-hidden">{title.trim() || 'untitled'}</h1>
          {showMenuBar && <MenuBar menus={menus} />}
          <input
            class="script-title-field"
            type="text"
            aria-label="Script title"
            spellcheck={false}
            value={title}
            onInput={(event) => setTitle((event.target as HTMLInputElement).value)}
          />
        </header>
        <div class="sheet" ref={sheetRef}>
          {outlineOn && scenes.length > 0 && (
            <Outline scenes={scenes} choose={chooseScene} over={crowded} />
          )}
          <ElementEditorView
            key={content.key}
            initial={content.elements}
            host="script"
            label="Script text"
            inputMode={input.mode}
            nativeDigits={input.digits}
            // A new or opened script is ready to type into, on a phone as well.
            autofocus
            typewriter={() => props.typewriter}
            suggestionKey={suggestionKey}
            spelling={() =>
              props.spelling
                ? {
                    english: props.english,
                    title,
                    titlePage,
                    words: scriptWords.words,
                    addWord: scriptWords.addWord,
                  }
                : null
            }
            onReady={(handle) => {
              editor.current = handle;
              production.attach(handle);
            }}
            onOpening={(shown, total) =>
              setOpening(shown < total ? Math.floor((100 * shown) / total) : null)
            }
            onChange={(list, type, text, index) => {
              // The status line and the element bar follow the cursor in the same frame.
              cursor.set({ type, text, index });
              if (list !== live.now()) elementsChangedAt.current = performance.now();
              live.later(list);
            }}
          />
          {padSheet.state !== 'closed' && (
            <PadSheet
              pad={pad}
              closing={padSheet.state === 'closing'}
              onClose={padSheet.close}
              inputMode={input.mode}
              nativeDigits={input.digits}
              autofocus={!touch}
              typewriter={() => props.typewriter}
              suggestionKey={suggestionKey}
              onEditor={(handle) => {
                padEditor.current = handle;
              }}
              onChange={(list, type, text, index) => {
                setPad(list);
                cursor.set({ type, text, index });
              }}
            />
          )}
          {analysis && (
            <AnalysisPanel analysis={analysis} eighths={eighths} onRename={setRenaming} />
          )}
          {historyOpen && (
            <HistoryPanel
              listing={versions.listing}
              store={props.store}
              desktop={bridge !== undefined}
              mirror={mirror}
              onSave={versions.saveNow}
              onExport={openExport}
              onRestore={restore}
              onCompare={(at) => {
                const version = findVersion(props.store, props.id, at);
                if (version) production.compareWith(at, versionElements(version));
              }}
            />
          )}
          {findOpen && (
            <FindBar
              document={padActive ? 'pad' : 'script'}
              editor={active}
              elements={activeElements}
              touch={touch}
              summons={findSummons}
              onClose={() => setFindSummons(0)}
              replaceEverywhere={(query, replacement, options) =>
                replaceEverywhere(
                  {
                    script: editor.current,
                    pad: padEditor.current,
                    active: active(),
                    storedPad: pad,
                    setStoredPad: setPad,
                  },
                  query,
                  replacement,
                  options,
                )
              }
            />
          )}
          {titleSheet.state !== 'closed' && (
            <TitlePageSheet
              title={title}
              titlePage={titlePage}
              closing={titleSheet.state === 'closing'}
              onClose={titleSheet.close}
              autofocus={!touch}
              onTitle={setTitle}
              onField={(field, text) => setTitlePage((page) => withField(page, field, text))}
            />
          )}
        </div>
        <CursorTools
          cursor={cursor}
          padActive={padActive}
          active={activeElements}
          other={padActive ? elements : pad}
          editor={active}
          keyHook={suggestionKeyOf}
          touch={touch}
          platform={platform}
          titleOpen={titleOpen}
          panels={[historyOpen, analysisOpen]}
          opening={opening !== null}
          act={act}
        />
        {drawerShown && <SourceDrawer elements={elements} />}
        <StatusLine
          elements={elements}
          cursor={cursor}
          enginePages={exactPages?.pages ?? null}
          paper={exactPages?.paper ?? props.paper}
          mirror={mirror}
          savedNow={savedNow}
          refused={library.refused}
          progress={exportProgress}
          opening={opening}
          revision={production.current}
        />
      </main>
      <FileChooser
        chooser={chooser}
        onFile={(name, text) => postCommand(window, 'open-fountain', { name, text })}
      />
      {library.refused && <SaveRefusedNotice onExport={openExport} />}
      {exportView}
      {production.view}
      {renaming !== null && (
        <RenameDialog
          oldName={renaming}
          plan={renamePlanOf(renaming)}
          speeches={analysis?.speakers.find((speaker) => speaker.name === renaming)?.lines}
          onCancel={() => {
            setRenaming(null);
            backToWritingSoon();
          }}
          onRename={(newName, mentions) => applyRename(renaming, newName, mentions)}
        />
      )}
      {message !== null && (
        <MessageDialog
          message={message}
          onClose={() => {
            setMessage(null);
            backToWritingSoon();
          }}
        />
      )}
    </div>
  );
}
