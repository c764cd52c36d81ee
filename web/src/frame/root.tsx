/**
 * The application root: the route between the two screens, the view settings, the message
 * dialog, and the operations through which every way of bringing a script in ends in a new
 * library record opened in the editor.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { blankElements, newScriptId, openText as readOpenedText } from '../engine';
import { backgroundEngine } from '../engine/background';
import type { ScriptDocument } from '../engine/types';
import { editorSchema } from '../editor/schema';
import { scriptInAddress, showInAddress } from './address';
import { onCommand } from '../host/commands';
import { MessageDialog } from '../host/dialogs';
import { EditorScreen } from './editorScreen/editorScreen';
import { isEscapeHandled } from '../host/escape';
import { Home } from './home';
import { createScript, loadScript, migrateLegacy, writeSaved } from './library';
import { installImportHandshake } from './open/importHandshake';
import { SAMPLES } from './samples';
import { kPulseDelay, sendPulse } from './online/pulse';
import { pulsePlatform, serviceBase } from './online/service';
import { checkShareLink } from './online/share';
import { createUpdates, type UpdateState } from './online/update';
import { UpdateNotice, useUpdateState } from './online/updateNotice';
import { callShell, shellBridge } from '../host/shell';
import { requestPersistence, type Store } from '../host/store';
import { storeHistory } from '../safety/versions';
import {
  applyView,
  kNumbersKey,
  kSpellingKey,
  kTypewriterKey,
  readEnglish,
  readSpelling,
  storeEnglish,
  readPaper,
  readSwitch,
  readSwitchOn,
  kRevisionMarksKey,
  startView,
  storePaper,
  storeSwitch,
  storeView,
  type ViewSettings,
} from './view';
import type { UpdateLine } from './viewProps';
import type { ViewProps } from './viewProps';

type Route =
  | { name: 'home' }
  | { name: 'editor'; id: string; document: ScriptDocument; recoveredFrom?: string };

/** The longest the background engine waits after start for an idle moment to be readied. */
const kWarmBackgroundMs = 1000;
/** What the background engine reads once at start to have its code running at full speed. */
const kWarmUpText = SAMPLES.map((sample) => sample.source)
  .join('\n')
  .repeat(3);

export interface Operations {
  openScript(id: string): void;
  openNewDocument(document: ScriptDocument): string | null;
  newScript(): void;
  openText(name: string, text: string): void;
  /** Opens an autosave's text as a new script; the autosave is moved aside once the copy has its own. */
  openRecovered(name: string, text: string, fromId: string): void;
}

export function blankScript(): ScriptDocument {
  return { title: 'untitled', elements: blankElements() };
}

/** What the View menu's version line says for an update state. */
function updateLine(state: UpdateState, act: () => void): UpdateLine {
  if (state.kind === 'unknown') return { kind: 'unknown' };
  if (state.kind === 'current') return { kind: 'current' };
  return { kind: 'newer', version: state.version, act };
}

/** Start-up work that must happen before anything reads the library. */
function migrateOnce(store: Store): void {
  try {
    migrateLegacy(store);
  } catch {
    // A full store keeps the legacy key; the next start tries again.
  }
}

export function Root({ store, win }: { store: Store; win: Window }) {
  const [route, setRoute] = useState<Route>(() => {
    migrateOnce(store);
    // A reload reopens the script the address names; a name the library lacks falls to home.
    const id = scriptInAddress(win.location.hash);
    const document = id === null ? null : loadScript(store, id);
    if (id !== null && document) return { name: 'editor', id, document };
    if (id !== null) showInAddress(win, null, true);
    return { name: 'home' };
  });
  const [message, setMessage] = useState<string | null>(null);
  const [view, setViewState] = useState<ViewSettings>(() => {
    const { view: start, cleanAddress } = startView(store, win.location.href);
    if (cleanAddress !== null) win.history.replaceState(win.history.state, '', cleanAddress);
    return start;
  });
  // The pulse reports the look the application was opened with, not one chosen since.
  const openedWith = useRef(view);
  const [updates] = useState(() => createUpdates(win, store));
  const update = useUpdateState(updates);
  const [numbers, setNumbersState] = useState(() => readSwitch(store, kNumbersKey));
  const [typewriter, setTypewriterState] = useState(() => readSwitch(store, kTypewriterKey));
  const [revisionMarks, setRevisionMarksState] = useState(() =>
    readSwitchOn(store, kRevisionMarksKey),
  );
  const [paper, setPaperState] = useState(() => readPaper(store));
  const [spelling, setSpellingState] = useState(() => readSpelling(store));
  const [english, setEnglishState] = useState(() => readEnglish(store));

  useLayoutEffect(() => {
    applyView(win.document, view, numbers, typewriter, revisionMarks);
  }, [win, view, numbers, typewriter, revisionMarks]);

  // The open editor registers how to write its script; every route change calls it first.
  const closeEditor = useRef<(() => void) | null>(null);
  const bindClose = useCallback((close: (() => void) | null) => {
    closeEditor.current = close;
  }, []);
  const leaveTo = (next: Route) => {
    closeEditor.current?.();
    setRoute(next);
  };

  // Back and Forward move between the scripts (and home) the address has held.
  useEffect(() => {
    const onPop = () => {
      const id = scriptInAddress(win.location.hash);
      if (id === null) return current.current.leaveTo({ name: 'home' });
      const document = loadScript(store, id);
      if (document) current.current.leaveTo({ name: 'editor', id, document });
      else {
        showInAddress(win, null, true);
        current.current.leaveTo({ name: 'home' });
      }
    };
    win.addEventListener('popstate', onPop);
    return () => win.removeEventListener('popstate', onPop);
  }, [win, store]);
  const routeId = route.name === 'editor' ? route.id : null;
  useEffect(() => showInAddress(win, routeId), [win, routeId]);

  const openScript = (id: string) => {
    const document = loadScript(store, id);
    if (document) leaveTo({ name: 'editor', id, document });
  };
  /** The new script's id, or null when the store refused it. */
  const openNewDocument = (document: ScriptDocument, recoveredFrom?: string): string | null => {
    // The open script is written before the new one, so the new one tops Recent.
    closeEditor.current?.();
    let id: string;
    try {
      id = createScript(store, document);
    } catch {
      return null; // The store refused the new record: stay where we are, say nothing.
    }
    const created = loadScript(store, id);
    if (created) setRoute({ name: 'editor', id, document: created, recoveredFrom });
    return id;
  };
  const openTextHere = (name: string, text: string, recoveredFrom?: string) => {
    const opened = readOpenedText(name, text);
    if (!opened.ok) return setMessage(opened.message);
    const id = openNewDocument(opened.document, recoveredFrom);
    // Stored before the editor screen mounts, so its History panel lists them at once.
    if (id !== null) storeHistory(store, id, opened.document.history ?? []);
  };
  /**
   * A long script takes the engine longer to read and record than a frame may last, so the
   * background engine does both and the page only writes what it answers and opens it.
   */
  const openText = (name: string, text: string, recoveredFrom?: string) => {
    const background = backgroundEngine();
    if (!background) return openTextHere(name, text, recoveredFrom);
    const id = newScriptId();
    const at = new Date().toISOString();
    // The worker keeps the new record in the journal itself, off this thread.
    background.importText(name, text, id, at, store.journal?.shared === true).then(
      (imported) => {
        if (!imported.ok) return setMessage(imported.message);
        // The open script is written before the new one, so the new one tops Recent.
        closeEditor.current?.();
        try {
          writeSaved(store, id, at, imported.saved);
        } catch {
          return; // The store refused the new record: stay where we are, say nothing.
        }
        storeHistory(store, id, imported.history);
        // Storing a long script's record takes much of a task's time already, so the screen
        // is drawn in a task of its own.
        setTimeout(
          () => setRoute({ name: 'editor', id, document: imported.document, recoveredFrom }),
          0,
        );
      },
      () => openTextHere(name, text, recoveredFrom),
    );
  };
  const operations: Operations & { leaveTo: (next: Route) => void } = {
    leaveTo,
    openScript,
    openNewDocument,
    newScript: () => openNewDocument(blankScript()),
    openText: (name, text) => openText(name, text),
    openRecovered: (name, text, fromId) => openText(name, text, fromId),
  };
  // Long-lived listeners reach the root only through this, so they act on the current state.
  const current = useRef(operations);
  current.current = operations;

  useEffect(() => {
    const bridge = shellBridge(win);
    if (!bridge) {
      void requestPersistence();
      const register = () => {
        win.navigator.serviceWorker?.register('/sw.js').catch(() => undefined);
      };
      if (win.document.readyState === 'complete') register();
      else win.addEventListener('load', register, { once: true });
    }
    const base = serviceBase(win);
    void checkShareLink({
      win,
      base,
      open: (document) => current.current.openNewDocument(document),
      tell: setMessage,
    });
    const stopUpdates = updates.start();
    // The background engine readies its module in the first idle moment after start, while
    // the writer looks around, so the first import or save does not wait for it; the editor's
    // schema is built then too, out of the way of the first script's opening.
    // The background engine's worker fetches and compiles its module on its own thread from
    // the start, so a file opened at once waits for as little of that as it can.
    backgroundEngine();
    const ready = () => {
      const background = backgroundEngine();
      editorSchema();
      // The module's code runs at a fraction of its speed until it has run a while: reading
      // the samples once there makes a long script's import take about half the time when it
      // is the first thing the writer does. The worker keeps its answer to itself.
      background?.warmUp(kWarmUpText).catch(() => undefined);
    };
    const idle = typeof win.requestIdleCallback === 'function';
    const warm = idle
      ? win.requestIdleCallback(ready, { timeout: kWarmBackgroundMs })
      : win.setTimeout(ready, kWarmBackgroundMs);
    const pulse = win.setTimeout(() => {
      const { theme, mode, layout } = openedWith.current;
      const fetchFn: typeof fetch = (...args) => win.fetch(...args);
      sendPulse(store, { theme, mode, layout }, new Date(), {
        base,
        platform: pulsePlatform(win),
        fetchFn,
      });
    }, kPulseDelay);
    const unsubscribe = [
      stopUpdates,
      () => win.clearTimeout(pulse),
      () => (idle ? win.cancelIdleCallback(warm) : win.clearTimeout(warm)),
      onCommand(win, 'menu:new-script', () => current.current.newScript()),
      onCommand(win, 'open-fountain', (payload) => {
        const { name, text } = payload;
        if (typeof text === 'string') current.current.openText(String(name ?? ''), text);
      }),
      installImportHandshake(win, (name, text) => current.current.openText(name, text)),
    ];
    if (bridge) void callShell(bridge, 'ready');
    return () => unsubscribe.forEach((stop) => stop());
  }, [win, store, updates]);

  const setView = useCallback(
    (change: Partial<ViewSettings>) => {
      setViewState((old) => {
        const next = { ...old, ...change };
        storeView(store, next);
        return next;
      });
    },
    [store],
  );

  useEffect(() => {
    if (view.mode !== 'zen') return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !isEscapeHandled(event)) setView({ mode: 'classic' });
    };
    win.addEventListener('keydown', onKey);
    return () => win.removeEventListener('keydown', onKey);
  }, [win, view.mode, setView]);

  const viewProps: ViewProps = {
    view,
    setView,
    numbers,
    setNumbers: (on) => {
      storeSwitch(store, kNumbersKey, on);
      setNumbersState(on);
    },
    typewriter,
    setTypewriter: (on) => {
      storeSwitch(store, kTypewriterKey, on);
      setTypewriterState(on);
    },
    revisionMarks,
    setRevisionMarks: (on) => {
      storeSwitch(store, kRevisionMarksKey, on);
      setRevisionMarksState(on);
    },
    paper,
    setPaper: (next) => {
      storePaper(store, next);
      setPaperState(next);
    },
    spelling,
    setSpelling: (on) => {
      storeSwitch(store, kSpellingKey, on);
      setSpellingState(on);
    },
    english,
    setEnglish: (next) => {
      storeEnglish(store, next);
      setEnglishState(next);
    },
    update: updateLine(update, () => updates.act(update)),
  };

  return (
    <>
      {route.name === 'home' ? (
        <Home
          {...viewProps}
          store={store}
          openScript={operations.openScript}
          newScript={operations.newScript}
          openNewDocument={operations.openNewDocument}
          openText={operations.openText}
          openRecovered={operations.openRecovered}
        />
      ) : (
        <EditorScreen
          {...viewProps}
          key={route.id}
          store={store}
          id={route.id}
          document={route.document}
          goHome={() => leaveTo({ name: 'home' })}
          newScript={operations.newScript}
          bindClose={bindClose}
          recoveredFrom={route.recoveredFrom}
        />
      )}
      {view.mode === 'zen' && (
        <button
          type="button"
          class="leave-zen"
          title="Leave zen (Esc)"
          onClick={() => setView({ mode: 'classic' })}
        >
          Esc to leave zen
        </button>
      )}
      {view.mode !== 'zen' && <UpdateNotice updates={updates} />}
      {message !== null && <MessageDialog message={message} onClose={() => setMessage(null)} />}
    </>
  );
}
