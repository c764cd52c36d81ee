/**
 * The home screen: the library as Recent cards, the scripts removed from Recent one click
 * away, and the two samples. Its lists are re-read from the library whenever it is shown and
 * after each of its own actions, so they always show what the library holds.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { readFountainFile } from '../engine';
import type { IndexEntry, ScriptDocument } from '../engine/types';
import { kWebsite } from './about';
import { ConfirmDialog } from '../host/dialogs';
import { FileChooser, type FileChooserHandle } from './fileChooser';
import { cardMeta, coverHue, rowMeta, saveTime } from './format';
import { deleteScript, listScripts, putBack, removeFromRecent } from './library';
import { Brand, Rail, RailItem, RailSeparator, RailSpacer } from './rail';
import { SAMPLES } from './samples';
import type { Store } from '../host/store';
import { ViewMenu } from './viewMenu';
import { shellBridge } from '../host/shell';
import {
  autosaveHost,
  discardAutosave,
  listAutosaves,
  readAutosave,
  recoverSize,
  type AutosaveEntry,
} from '../safety/autosave';
import type { ViewProps } from './viewProps';

export interface HomeProps extends ViewProps {
  store: Store;
  openScript: (id: string) => void;
  newScript: () => void;
  openNewDocument: (document: ScriptDocument) => void;
  openText: (name: string, text: string) => void;
  openRecovered: (name: string, text: string, fromId: string) => void;
}

interface Lists {
  recent: IndexEntry[];
  removed: IndexEntry[];
}

const readLists = (store: Store): Lists => ({
  recent: listScripts(store, false),
  removed: listScripts(store, true),
});

const sceneCount = (entry: IndexEntry) => (typeof entry.scenes === 'number' ? entry.scenes : 0);
const titleOf = (entry: IndexEntry) => (typeof entry.title === 'string' ? entry.title : '');

/** The sample's script as a new document: read by the Fountain file reader, like any file. */
export function sampleDocument(key: string): ScriptDocument | null {
  const sample = SAMPLES.find((item) => item.key === key);
  if (!sample) return null;
  const read = readFountainFile(sample.source);
  const document: ScriptDocument = { title: read.title ?? sample.title, elements: read.elements };
  if (read.titlePage) document.titlePage = read.titlePage;
  return document;
}

export function websiteAddress(theme: string): string {
  if (!theme || theme === 'auto') return kWebsite;
  const url = new URL(kWebsite);
  url.searchParams.set('theme', theme);
  return url.toString();
}

/**
 * Autosaves of scripts the library no longer has, asked of the host whenever the lists change;
 * an answer that arrives after the screen has gone, or after a newer question, is dropped.
 */
function useRecoverList(lists: Lists): [AutosaveEntry[], () => void] {
  const host = useMemo(() => autosaveHost(shellBridge(window)), []);
  const [entries, setEntries] = useState<AutosaveEntry[]>([]);
  const [asked, setAsked] = useState(0);
  useEffect(() => {
    if (!host) return;
    let live = true;
    const known = new Set([...lists.recent, ...lists.removed].map((entry) => entry.id));
    void listAutosaves(host).then((all) => {
      if (live) setEntries(all.filter((entry) => !known.has(entry.id)));
    });
    return () => {
      live = false;
    };
  }, [host, lists, asked]);
  return [entries, () => setAsked((n) => n + 1)];
}

function RecoverSection(props: {
  entries: AutosaveEntry[];
  open: (entry: AutosaveEntry) => void;
  discard: (entry: AutosaveEntry) => void;
}) {
  return (
    <section class="home-section recover" aria-labelledby="recover-heading">
      <h2 id="recover-heading">Recover</h2>
      <p class="storage-note recover-note">
        Autosaved on this computer, and not in your scripts any more. Opening one makes a copy.
      </p>
      <ul class="removed-list recover-list" role="list">
        {props.entries.map((entry) => {
          const size = recoverSize(entry.size);
          return (
            <li key={entry.id} class="removed-row recover-row">
              <button
                type="button"
                class="removed-title recover-title"
                onClick={() => props.open(entry)}
              >
                {entry.title}
              </button>
              <span class="removed-meta recover-meta">
                {saveTime(entry.savedAt)}
                {size && ` · ${size}`}
              </span>
              <button type="button" class="button small" onClick={() => props.open(entry)}>
                Open a copy
              </button>
              <button
                type="button"
                class="button small quiet"
                title="Move this autosave out of the list; the file is kept aside"
                onClick={() => props.discard(entry)}
              >
                Discard
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function Home(props: HomeProps) {
  const { store } = props;
  const [lists, setLists] = useState<Lists>(() => readLists(store));
  const [disclosed, setDisclosed] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<IndexEntry | null>(null);
  const chooser = useRef<FileChooserHandle>(null);
  const reread = useCallback(() => setLists(readLists(store)), [store]);
  const [recoverable, askAgain] = useRecoverList(lists);
  const recoverHost = useMemo(() => autosaveHost(shellBridge(window)), []);
  const openRecovered = (entry: AutosaveEntry) => {
    void readAutosave(recoverHost, entry.id).then((text) => {
      if (text !== null) props.openRecovered(entry.title, text, entry.id);
    });
  };
  const discard = (entry: AutosaveEntry) => {
    void discardAutosave(recoverHost, entry.id).then(askAgain);
  };

  useEffect(() => {
    document.title = 'fennel';
  }, []);

  // Library writes are unguarded; a refused one leaves the lists as the store now has them.
  const act = (operation: () => void) => {
    try {
      operation();
    } catch {
      // Nothing to report: the store says what happened, and the re-read shows it.
    }
    reread();
  };

  const openSample = (key: string) => {
    const document = sampleDocument(key);
    if (document) props.openNewDocument(document);
  };

  const { recent, removed } = lists;
  return (
    <div class="screen home">
      <Rail label="Library">
        <Brand />
        <RailItem icon="▤" label="Scripts" current />
        <RailSeparator />
        <RailItem icon="+" label="New script" onClick={props.newScript} />
        <RailItem icon="↥" label="Open .fountain" onClick={() => chooser.current?.open()} />
        <RailSpacer />
        <ViewMenu {...props} />
      </Rail>
      <FileChooser chooser={chooser} onFile={props.openText} />

      <main class="home-main">
        <header class="home-header">
          <h1>Scripts</h1>
          <p class="tagline">Screenplays in your language.</p>
        </header>

        <section class="home-section" aria-labelledby="recent-heading">
          <h2 id="recent-heading">{recent.length > 0 ? 'Recent' : 'Start'}</h2>
          <ul class="card-grid" role="list">
            <li>
              <button type="button" class="card card-new" onClick={props.newScript}>
                <span class="cover cover-new" aria-hidden="true">
                  +
                </span>
                <span class="card-title">New script</span>
                <span class="card-meta">Start a blank screenplay</span>
              </button>
            </li>
            {recent.map((entry) => (
              <RecentCard
                key={entry.id}
                entry={entry}
                onOpen={() => props.openScript(entry.id)}
                onRemove={() => act(() => removeFromRecent(store, entry.id))}
                onDelete={() => setPendingDelete(entry)}
              />
            ))}
          </ul>
          {recent.length > 0 && (
            <p class="storage-note">
              These scripts are stored in this browser, on this device. Clearing site data deletes
              them. Export a copy of anything you would be sorry to lose.
            </p>
          )}
        </section>

        {removed.length > 0 && (
          <section class="home-section removed" aria-label="Removed from Recent">
            <button
              type="button"
              class="disclosure"
              aria-expanded={disclosed}
              onClick={() => setDisclosed(!disclosed)}
            >
              {disclosed ? 'Hide' : 'Show'} {removed.length} removed from Recent
            </button>
            {disclosed && (
              <ul class="removed-list" role="list">
                {removed.map((entry) => (
                  <li key={entry.id} class="removed-row">
                    <button
                      type="button"
                      class="removed-title"
                      onClick={() => props.openScript(entry.id)}
                    >
                      {titleOf(entry)}
                    </button>
                    <span class="removed-meta">{rowMeta(sceneCount(entry), entry.savedAt)}</span>
                    <button
                      type="button"
                      class="button small"
                      onClick={() => act(() => putBack(store, entry.id))}
                    >
                      Put back
                    </button>
                    <button
                      type="button"
                      class="button small icon danger-hover"
                      title="Delete the script"
                      aria-label={`Delete ${titleOf(entry)}`}
                      onClick={() => setPendingDelete(entry)}
                    >
                      ✕
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        )}

        {recoverable.length > 0 && (
          <RecoverSection entries={recoverable} open={openRecovered} discard={discard} />
        )}

        <section class="home-section" aria-labelledby="samples-heading">
          <h2 id="samples-heading">Start from a sample</h2>
          <ul class="sample-grid" role="list">
            {SAMPLES.map((sample) => (
              <li key={sample.key}>
                <button type="button" class="sample-card" onClick={() => openSample(sample.key)}>
                  <span class="sample-title">{sample.title}</span>
                  <span class="sample-meta">{sample.meta}</span>
                  <span class="sample-premise">{sample.premise}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>

        <footer class="home-footer">
          <a href={websiteAddress(props.view.theme)} target="_blank" rel="noopener noreferrer">
            What fennel is, and what it isn’t yet
          </a>
        </footer>
      </main>

      {pendingDelete && (
        <ConfirmDialog
          message={`Delete “${titleOf(pendingDelete)}”? This cannot be undone.`}
          confirmLabel="Delete"
          onCancel={() => setPendingDelete(null)}
          onConfirm={() => {
            const id = pendingDelete.id;
            setPendingDelete(null);
            act(() => deleteScript(store, id));
          }}
        />
      )}
    </div>
  );
}

function RecentCard(props: {
  entry: IndexEntry;
  onOpen: () => void;
  onRemove: () => void;
  onDelete: () => void;
}) {
  const { entry } = props;
  const hue = coverHue(entry.id);
  const title = titleOf(entry);
  return (
    <li class="card recent-card">
      <button type="button" class="card-open" onClick={props.onOpen}>
        <span class="cover" style={{ '--hue': hue }} aria-hidden="true" />
        <span class="card-title" title={title}>
          {title || '\u00a0'}
        </span>
        <span class="card-meta">{cardMeta(sceneCount(entry), entry.estMinutes)}</span>
        <span class="card-time">{saveTime(entry.savedAt)}</span>
      </button>
      <div class="card-actions">
        <button
          type="button"
          class="button small"
          title="Remove from Recent — the script is kept"
          aria-label={`Remove ${title} from Recent`}
          onClick={props.onRemove}
        >
          Remove
        </button>
        <button
          type="button"
          class="button small icon danger-hover"
          title="Delete the script"
          aria-label={`Delete ${title}`}
          onClick={props.onDelete}
        >
          ✕
        </button>
      </div>
    </li>
  );
}
