/**
 * The editor screen: one script open in the element editor, framed by the rail, the menu bar
 * and title field, the outline of scenes, the Fountain source drawer and the status line. It
 * holds the script while it is open and writes it to the library 400 ms after each change and
 * when it closes.
 */
import { memo } from 'preact/compat';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ElementEditorView } from '../../editor/elementEditor';
import type { ElementEditor } from '../../editor/editor';
import type { Paper } from '../../engine/layout/types';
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
  type ElementType,
  type ScriptDocument,
  type TitlePage,
} from '../../engine/types';
import { onCommand, postCommand } from '../commands';
import { FileChooser, type FileChooserHandle } from '../fileChooser';
import { Brand, Rail, RailSeparator, RailSpacer } from '../rail';
import type { Store } from '../store';
import { paperLabel } from '../view';
import { useLibrarySave, type BindClose } from '../useLibrarySave';
import { ViewMenu } from '../viewMenu';
import type { ViewProps } from '../viewProps';
import { MenuBar, type Menu } from './menuBar';
import { detectPlatform, elementShortcut, shortcut } from './platform';
import {
  estimateOf,
  fountainSource,
  scenesOf,
  statusFacts,
  windowTitle,
  type Estimate,
  type Scene,
} from './screenFacts';
import { useExactPages } from './useExactPages';
import { PadSheet } from './padSheet';
import { useSheet } from './sheet';
import { TitlePageSheet, withField } from './titlePageSheet';
import {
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

interface Current {
  type: ElementType | null;
  text: string;
  index: number;
}

/** A script without a pad gets one empty action to start from. */
const newPad = (): Element[] => [{ type: 'action', text: '', lang: null }];

function ToggleItem(props: {
  icon: string;
  label: string;
  item: string;
  pressed: boolean;
  title?: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      class="rail-item"
      data-item={props.item}
      aria-pressed={props.pressed}
      title={props.title}
      onClick={props.onClick}
    >
      <span class="rail-icon" aria-hidden="true">
        {props.icon}
      </span>
      <span class="rail-label">{props.label}</span>
    </button>
  );
}

// Typing inside an element leaves the scenes as they were, so the list is not diffed again.
const Outline = memo(function Outline({
  scenes,
  choose,
}: {
  scenes: Scene[];
  choose: (scene: Scene) => void;
}) {
  return (
    <aside class="outline" aria-label="Scenes">
      {scenes.map((scene) => (
        <button
          type="button"
          key={scene.elIndex}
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

/** Each estimate crosses the engine boundary with the whole script, so it waits for a pause. */
const kEstimateDelayMs = 120;

function useEstimate(elements: readonly Element[], engineKnown: boolean): Estimate {
  const [estimate, setEstimate] = useState(() => estimateOf(elements));
  useEffect(() => {
    if (engineKnown) return;
    const timer = setTimeout(() => setEstimate(estimateOf(elements)), kEstimateDelayMs);
    return () => clearTimeout(timer);
  }, [elements, engineKnown]);
  return estimate;
}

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
  current,
  enginePages,
  paper,
  mirror,
  savedNow,
}: {
  elements: readonly Element[];
  current: Current;
  enginePages: number | null;
  paper: Paper;
  mirror: Mirror;
  savedNow: number;
}) {
  const justSaved = useRecent(savedNow);
  const estimate = useEstimate(elements, enginePages !== null);
  const facts = useMemo(
    () => statusFacts(elements, enginePages, estimate),
    [elements, enginePages, estimate],
  );
  return (
    <footer class="status-line">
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
        Saved <b>device</b>
        {justSaved && <span class="status-just-saved"> just now</span>}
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

export function EditorScreen(props: EditorScreenProps) {
  const initial = props.document;
  const [title, setTitle] = useState(initial.title);
  const [elements, setElements] = useState<Element[]>(initial.elements);
  const [pad, setPad] = useState<Element[]>(() => initial.pad ?? newPad());
  const [titlePage, setTitlePage] = useState<TitlePage>(() => initial.titlePage ?? {});
  const [current, setCurrent] = useState<Current>({ type: null, text: '', index: -1 });
  // Where the outline cannot sit beside the page it lies over it, so it starts hidden there.
  const [outlineShown, setOutlineShown] = useState(() => !narrowScreen());
  const [drawerShown, setDrawerShown] = useState(false);
  const editor = useRef<ElementEditor | null>(null);
  const padEditor = useRef<ElementEditor | null>(null);
  const chooser = useRef<FileChooserHandle>(null);
  const platform = useMemo(() => detectPlatform(), []);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [analysisOpen, setAnalysisOpen] = useState(false);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [eighths, setEighths] = useState<number[] | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  // What the script editor is created from; a restore hands it a new list and a new key,
  // which re-creates the editor with the restored elements as one fresh content.
  const [content, setContent] = useState({ key: 0, elements: initial.elements });
  // 0 while the find bar is closed; each Mod-F or menu choice counts up and focuses it.
  const [findSummons, setFindSummons] = useState(0);
  const findOpen = findSummons > 0;
  const summonFind = () => setFindSummons((n) => n + 1);

  const script = useMemo<ScriptDocument>(
    () => ({ ...initial, title, elements, pad, titlePage }),
    [initial, title, elements, pad, titlePage],
  );
  const saveNow = useLibrarySave(props.store, props.id, script, props.bindClose);
  const [savedNow, setSavedNow] = useState(0);
  // Ctrl or ⌘ with S writes the script at once, where the browser would save the page.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
      if (event.key.toLowerCase() !== 's') return;
      event.preventDefault();
      saveNow();
      setSavedNow((n) => n + 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [saveNow]);
  const versions = useVersions(props.store, props.id, script);
  const { openExport, exportView } = useExport(() => ({
    id: props.id,
    document: script,
    numbers: props.numbers,
    paper: props.paper,
    versions: () => versionsOldestFirst(props.store, props.id),
  }));
  // What the autosave and the mirror write: the file as an export would have it, now.
  const latestScript = useRef(script);
  latestScript.current = script;
  const latestNumbers = useRef(props.numbers);
  latestNumbers.current = props.numbers;
  const fileText = () => {
    const { title, titlePage, elements } = latestScript.current;
    return writeFountainFile({ title, titlePage, elements }, latestNumbers.current);
  };
  const bridge = useMemo(() => shellBridge(window), []);
  const host = autosaveHost(bridge);
  useAutosave(host, props.id, fileText, () => {
    if (props.recoveredFrom) void discardAutosave(host, props.recoveredFrom);
  });
  const backup = useMemo(() => backupFor(window, bridge), [bridge]);
  const mirror = useMirror(
    backup,
    fileText,
    () => `${fileNameStem(latestScript.current.title)}.fountain`,
  );
  const exactPages = useExactPages(elements, props.paper, (breaks, lengths) => {
    editor.current?.setExactBreaks(breaks);
    setEighths(lengths);
  });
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
    setCurrent(script.current());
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

  useEffect(() => {
    const stops = [
      onCommand(window, 'menu:set-element', (payload) => {
        const type = payload.type;
        if (typeof type === 'string' && isElementType(type)) act((e) => e.setType(type));
      }),
      onCommand(window, 'menu:dual', () => act((e) => e.toggleDual())),
      onCommand(window, 'menu:find', () => summonFind()),
    ];
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      if (event.key.toLowerCase() !== 'f') return;
      event.preventDefault();
      summonFind();
    };
    window.addEventListener('keydown', onKey);
    stops.push(() => window.removeEventListener('keydown', onKey));
    return () => stops.forEach((stop) => stop());
  }, []);

  const currentScenes = scenesOf(elements);
  const scenesKey = currentScenes
    .map((scene) => `${scene.elIndex}:${scene.section ?? 0}:${scene.text}`)
    .join('\n');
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
  const renamePlanOf = (name: string) => renamePlan(name, [...elements, ...pad]);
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
    setElements(restored);
    setContent((old) => ({ key: old.key + 1, elements: restored }));
    setMessage(restoredMessage(version.at));
  };
  const chooseScene = useCallback(
    (scene: Scene) => {
      closePadNow();
      if (narrowScreen()) setOutlineShown(false);
      editor.current?.moveToElement(scene.elIndex);
    },
    [closePadNow],
  );
  const zen = props.view.mode === 'zen';

  const padActive = padSheet.state !== 'closed';
  const activeElements = padActive ? pad : elements;
  const suggestions = useSuggestions({
    document: padActive ? 'pad' : 'script',
    active: activeElements,
    other: padActive ? elements : pad,
    type: current.type,
    text: current.text,
    index: current.index,
    hidden: titleOpen,
    editor: active,
  });
  const [popupPlaced, setPopupPlaced] = useState(true);
  const cueOf = useMemo(speechCueLookup, []);
  const cue = cueOf(activeElements, current.index);
  const dual = cue === null ? null : activeElements[cue]?.dual === true;

  const menus: Menu[] = [
    {
      title: 'File',
      entries: () => [
        { label: 'New script', action: () => postCommand(window, 'menu:new-script') },
        { label: 'Open…', action: () => chooser.current?.open() },
        { label: 'Title page', checked: titleOpen, action: titleSheet.toggle },
        { label: 'Export…', shortcut: shortcut(platform, 'E', true), action: openExport },
        'rule',
        { label: 'Scripts', action: props.goHome },
      ],
    },
    {
      title: 'Edit',
      entries: () => [
        { label: 'Undo', shortcut: shortcut(platform, 'Z'), action: () => act((e) => e.undo()) },
        {
          label: 'Redo',
          shortcut: shortcut(platform, 'Z', true),
          action: () => act((e) => e.redo()),
        },
        'rule',
        { label: 'Find & replace…', shortcut: shortcut(platform, 'F'), action: summonFind },
        { label: 'Rename character…', action: openAnalysis },
      ],
    },
    {
      title: 'Format',
      entries: () => {
        const dual = active()?.dualState() ?? null;
        return [
          ...ELEMENT_TYPES.map((type, i) => ({
            label: labelOfType(type),
            shortcut: elementShortcut(platform, i + 1),
            checked: current.type === type,
            action: () => act((e) => e.setType(type)),
          })),
          'rule',
          {
            label: 'Dual dialogue',
            shortcut: shortcut(platform, 'D', true),
            checked: dual === true,
            disabled: dual === null,
            action: () => act((e) => e.toggleDual()),
          },
          {
            label: 'Language',
            submenu: () =>
              languageEntries(active()?.language(), (lang) => act((e) => e.setLanguage(lang))),
          },
          'rule',
          {
            label: 'Scene numbers',
            checked: props.numbers,
            action: () => props.setNumbers(!props.numbers),
          },
          {
            label: 'Typewriter scrolling',
            checked: props.typewriter,
            action: () => props.setTypewriter(!props.typewriter),
          },
        ];
      },
    },
    {
      title: 'View',
      entries: () => [
        { label: 'Outline', checked: outlineShown, action: () => setOutlineShown(!outlineShown) },
        'rule',
        { label: 'Pad', checked: padOpen, action: togglePad },
        { label: 'Analysis', checked: analysisOpen, action: toggleAnalysis },
        { label: 'History', checked: historyOpen, action: toggleHistory },
        'rule',
        {
          label: 'Zen',
          shortcut: 'Esc leaves',
          checked: zen,
          action: () => props.setView({ mode: zen ? 'classic' : 'zen' }),
        },
        'rule',
        ...inputModeEntries(input.mode, input.choose),
        'rule',
        {
          label: 'Fountain source',
          checked: drawerShown,
          action: () => setDrawerShown(!drawerShown),
        },
      ],
    },
  ];
  const showMenuBar = !(platform.desktop && platform.mac);

  return (
    <div class="screen editor">
      <Rail label="Script">
        <Brand onClick={props.goHome} />
        <button type="button" class="rail-item" onClick={props.goHome}>
          <span class="rail-icon" aria-hidden="true">
            ▤
          </span>
          <span class="rail-label">Scripts</span>
        </button>
        <RailSeparator />
        <ToggleItem
          icon="☰"
          label="Outline"
          item="outline"
          title="Scene list beside the page"
          pressed={outlineShown}
          onClick={() => setOutlineShown(!outlineShown)}
        />
        <ToggleItem
          icon="❡"
          label="Title page"
          item="title-page"
          title="Title, credit, author, draft date, contact — what the exported file opens with"
          pressed={titleOpen}
          onClick={titleSheet.toggle}
        />
        <ToggleItem icon="✎" label="Pad" item="pad" pressed={padOpen} onClick={togglePad} />
        <ToggleItem
          icon="◔"
          label="Analysis"
          item="analysis"
          pressed={analysisOpen}
          onClick={toggleAnalysis}
        />
        <ToggleItem
          icon="↺"
          label="History"
          item="history"
          pressed={historyOpen}
          onClick={toggleHistory}
        />
        <ToggleItem
          icon="⌕"
          label="Find"
          item="find"
          title="Find and replace (⌘F / Ctrl+F)"
          pressed={findOpen}
          onClick={() => (findOpen ? setFindSummons(0) : summonFind())}
        />
        <RailSpacer />
        <button type="button" class="rail-item" title="Save a .fountain copy" onClick={openExport}>
          <span class="rail-icon" aria-hidden="true">
            ⇪
          </span>
          <span class="rail-label">Export</span>
        </button>
        <ToggleItem
          icon="⌗"
          label="Fountain"
          item="fountain"
          title="Show the Fountain this script serializes to"
          pressed={drawerShown}
          onClick={() => setDrawerShown(!drawerShown)}
        />
        <ToggleItem
          icon="◯"
          label="Zen"
          item="zen"
          title="Zen — the page alone (Esc returns)"
          pressed={zen}
          onClick={() => props.setView({ mode: zen ? 'classic' : 'zen' })}
        />
        <ToggleItem
          icon="⌨"
          label={inputModeLabel(input.mode)}
          item="input-mode"
          title={inputModeTooltip(input.mode)}
          pressed={input.mode !== 'off'}
          onClick={input.cycle}
        />
        <ViewMenu {...props} />
      </Rail>
      <div class="work">
        <header class="topbar">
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
        <div class="sheet">
          {outlineShown && scenes.length > 0 && <Outline scenes={scenes} choose={chooseScene} />}
          <ElementEditorView
            key={content.key}
            initial={content.elements}
            host="script"
            inputMode={input.mode}
            // A new or opened script is ready to type into, on a phone as well.
            autofocus
            typewriter={() => props.typewriter}
            suggestionKey={suggestions.key}
            onReady={(handle) => {
              editor.current = handle;
            }}
            onChange={(list, type, text, index) => {
              setElements(list);
              setCurrent({ type, text, index });
            }}
          />
          {padSheet.state !== 'closed' && (
            <PadSheet
              pad={pad}
              closing={padSheet.state === 'closing'}
              onClose={padSheet.close}
              inputMode={input.mode}
              autofocus={!touch}
              typewriter={() => props.typewriter}
              suggestionKey={suggestions.key}
              onEditor={(handle) => {
                padEditor.current = handle;
              }}
              onChange={(list, type, text, index) => {
                setPad(list);
                setCurrent({ type, text, index });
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
        <SuggestionPopup
          suggestions={suggestions}
          editor={active}
          touch={touch}
          measureOn={[current.text, current.index, padActive, historyOpen, analysisOpen, titleOpen]}
          onPlaced={setPopupPlaced}
        />
        {(touch || !popupPlaced) && <SuggestionStrip suggestions={suggestions} />}
        {!titleOpen && (
          <ElementBar
            platform={platform}
            touch={touch}
            current={current.type}
            dual={dual}
            setType={(type) => act((e) => e.setType(type))}
            toggleDual={() => act((e) => e.toggleDual())}
          />
        )}
        {drawerShown && <SourceDrawer elements={elements} />}
        <StatusLine
          elements={elements}
          current={current}
          enginePages={exactPages?.pages ?? null}
          paper={exactPages?.paper ?? props.paper}
          mirror={mirror}
          savedNow={savedNow}
        />
      </div>
      <FileChooser
        chooser={chooser}
        onFile={(name, text) => postCommand(window, 'open-fountain', { name, text })}
      />
      {exportView}
      {renaming !== null && (
        <RenameDialog
          oldName={renaming}
          plan={renamePlanOf(renaming)}
          onCancel={() => setRenaming(null)}
          onRename={(newName, mentions) => applyRename(renaming, newName, mentions)}
        />
      )}
      {message !== null && <MessageDialog message={message} onClose={() => setMessage(null)} />}
    </div>
  );
}
