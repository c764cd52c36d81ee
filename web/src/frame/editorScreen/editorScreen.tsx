/**
 * The editor screen: one script open in the element editor, framed by the rail, the menu bar
 * and title field, the outline of scenes, the Fountain source drawer and the status line. It
 * holds the script while it is open and writes it to the library 400 ms after each change and
 * when it closes.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ElementEditorView } from '../../editor/elementEditor';
import type { ElementEditor, SuggestionKey } from '../../editor/editor';
import type { ScriptFields } from '../../engine/layout/types';
import { analyzeScript, fileNameStem, isElementType, writeFountainFile } from '../../engine';
import type { Element, ScriptDocument, TitlePage } from '../../engine/types';
import { onCommand, postCommand } from '../../host/commands';
import { FileChooser, type FileChooserHandle } from '../fileChooser';
import { Brand, Rail, RailSeparator, RailSpacer } from '../rail';
import type { Store } from '../../host/store';
import { useLiveValue } from '../../host/live';
import { useLibrarySave, type BindClose } from '../useLibrarySave';
import { setLength } from '../library';
import { SaveRefusedNotice } from './saveRefusedNotice';
import { ViewMenu } from '../viewMenu';
import type { ViewProps } from '../viewProps';
import { MenuBar } from './menuBar';
import { detectPlatform } from './platform';
import { RailCommand } from './screenCommands';
import { kRail, useScreenCommands } from './useScreenCommands';
import { scenesOf, windowTitle, type Scene } from './screenFacts';
import { useExactPages } from './useExactPages';
import { useCursorStore } from './cursor';
import { useAfterPaint } from './afterPaint';
import { useScriptWords } from './useScriptWords';
import { PadSheet } from './padSheet';
import { useSheet } from './sheet';
import { TitlePageSheet, withField } from './titlePageSheet';
import { useInputMode } from './typing';
import { useExport } from '../../export/useExport';
import { useVersions } from '../../safety/useVersions';
import { findVersion, versionElements, versionsOldestFirst } from '../../safety/versions';
import { MessageDialog } from '../../host/dialogs';
import { shellBridge } from '../../host/shell';
import { autosaveHost, discardAutosave } from '../../safety/autosave';
import { backupFor } from '../../safety/backup';
import { useAutosave } from '../../safety/useAutosave';
import { useMirror } from '../../safety/useMirror';
import { HistoryPanel } from './historyPanel';
import { AnalysisPanel } from './analysisPanel';
import { FindBar, replaceEverywhere } from './findBar';
import { screenRegions, useKeyboardReach } from './keyboardReach';
import { useProduction } from './production';
import { Outline, useOutlinePlace } from './outline';
import { StatusLine } from './statusLine';
import { SourceDrawer } from './sourceDrawer';
import { CursorTools } from './cursorTools';
import { useSidePanel } from './useSidePanel';
import { useRename } from './useRename';
import { useRestore } from './useRestore';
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
  const [drawerShown, setDrawerShown] = useState(false);
  const editor = useRef<ElementEditor | null>(null);
  const padEditor = useRef<ElementEditor | null>(null);
  // The editor reads the settings at each check; a change of them checks the script again.
  useEffect(() => editor.current?.recheckSpelling(), [props.spelling, props.english]);
  const chooser = useRef<FileChooserHandle>(null);
  const platform = useMemo(() => detectPlatform(), []);
  const [eighths, setEighths] = useState<number[] | null>(null);
  // How much of a long script is drawn, shown by the status line alone; the screen itself
  // re-renders only when opening begins and ends.
  const openingShare = useLiveValue<number | null>(null);
  const [opening, setOpening] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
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
  const [manualSaves, setManualSaves] = useState(0);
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
  const titleOpen = titleSheet.state === 'open';
  // History is read from the store again each time it opens.
  const sidePanel = useSidePanel(padSheet, (opened) => opened === 'history' && versions.refresh());
  const { panel, closePadNow } = sidePanel;
  const analysis = useMemo(
    () => (panel === 'analysis' ? analyzeScript(elements) : null),
    [panel, elements],
  );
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
  const rename = useRename({
    script: () => editor.current,
    padEditor: () => padEditor.current,
    elements: live.now,
    pad,
    setPad,
    speechesOf: (name) => analysis?.speakers.find((speaker) => speaker.name === name)?.lines,
    tell: setMessage,
    backToWriting: backToWritingSoon,
  });
  const { content, restore } = useRestore(initial.elements, {
    takeForRestore: versions.takeForRestore,
    live,
    setTitle,
    tell: setMessage,
  });
  const sheetRef = useRef<HTMLDivElement>(null);
  const outline = useOutlinePlace(sheetRef, panel === 'history' || panel === 'analysis');
  const { sceneChosen } = outline;
  const chooseScene = useCallback(
    (scene: Scene) => {
      closePadNow();
      sceneChosen();
      editor.current?.moveToElement(scene.elIndex);
    },
    [closePadNow, sceneChosen],
  );

  const padActive = padSheet.state !== 'closed';
  const activeElements = padActive ? pad : elements;

  const { commands, menus } = useScreenCommands({
    ...props,
    platform,
    chooseFile: () => chooser.current?.open(),
    openExport,
    save: () => {
      if (library.saveNow()) setManualSaves((n) => n + 1);
    },
    titleSheet,
    sidePanel,
    find: { open: findOpen, summon: summonFind, close: () => setFindSummons(0) },
    outline,
    drawer: { shown: drawerShown, toggle: () => setDrawerShown(!drawerShown) },
    input,
    cursorType: () => cursor.get().type,
    active,
    act,
    backToWriting,
    productionMenus: production.menus,
  });
  const showMenuBar = !(platform.desktop && platform.mac);

  return (
    <div class="screen editor" ref={screenRoot}>
      <Rail label="Script">
        <Brand onClick={commands.scripts.run} />
        {kRail.map((place, i) =>
          place === 'separator' ? (
            <RailSeparator key={i} />
          ) : place === 'spacer' ? (
            <RailSpacer key={i} />
          ) : (
            <RailCommand key={place} command={commands[place]} />
          ),
        )}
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
          {outline.on && scenes.length > 0 && (
            <Outline scenes={scenes} choose={chooseScene} over={outline.crowded} />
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
            onDeletedAtEnd={production.deletedAtEndChanged}
            onOpening={(shown, total) => {
              openingShare.set(shown < total ? Math.floor((100 * shown) / total) : null);
              setOpening(shown < total);
            }}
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
              onClose={() => sidePanel.close('pad')}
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
            <AnalysisPanel analysis={analysis} eighths={eighths} onRename={rename.start} />
          )}
          {panel === 'history' && (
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
          panel={panel}
          opening={opening}
          act={act}
        />
        {drawerShown && <SourceDrawer elements={elements} />}
        <StatusLine
          elements={elements}
          cursor={cursor}
          enginePages={exactPages?.pages ?? null}
          paper={exactPages?.paper ?? props.paper}
          mirror={mirror}
          manualSaves={manualSaves}
          refused={library.refused}
          progress={exportProgress}
          opening={openingShare}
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
      {rename.view}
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
