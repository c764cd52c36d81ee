/**
 * The History panel: where the script lives, whether the browser will keep it, a button to
 * keep a version now and one to export a copy, and the versions to restore from. Restoring
 * asks first; the screen does the restoring.
 */
import { useEffect, useState } from 'preact/hooks';
import { absoluteTime, relativeTime, sizeText, type VersionListing } from '../../safety/versions';
import { mirrorStatus } from '../../safety/mirror';
import type { Mirror } from '../../safety/useMirror';
import { ConfirmDialog } from '../../host/dialogs';
import { PulseNote } from '../online/pulseNote';
import { storagePersisted, type Store } from '../../host/store';
import './historyPanel.css';

export interface HistoryPanelProps {
  listing: readonly VersionListing[];
  /** Where the usage pulse's switch is kept. */
  store: Store;
  /** In the desktop host (the shell bridge is present) rather than a browser. */
  desktop: boolean;
  mirror: Mirror;
  onSave: () => void;
  onExport: () => void;
  onRestore: (at: string) => void;
  /** Marks what changed since the version kept at `at`. */
  onCompare?: (at: string) => void;
}

export const kLivesDesktop =
  'This script lives on this device, inside the app. Export a copy you keep yourself — that is the backup that survives.';
export const kLivesBrowser =
  'This script lives in this browser, on this device. Clearing site data deletes it. Export a copy you keep yourself — that is the backup that survives.';
export const kNoVersions =
  'No versions yet. One is kept automatically every few minutes as you write.';

export const kBackupUnsupported =
  'This browser can’t write to a file on its own. Chrome or Edge can — or use the desktop app, where it’s automatic.';

export const confirmRestoreMessage = (when: string) =>
  `Replace the script you have open with the version from ${when}? The current text is saved as a version first, so this can be undone.`;

/** Asked once per opening of the panel; null until the browser answers. */
function usePersisted(ask: boolean): boolean | null {
  const [persisted, setPersisted] = useState<boolean | null>(null);
  useEffect(() => {
    if (!ask) return;
    let live = true;
    void storagePersisted().then((answer) => live && setPersisted(answer));
    return () => {
      live = false;
    };
  }, [ask]);
  return persisted;
}

function PersistenceNote({ persisted }: { persisted: boolean }) {
  return persisted ? (
    <p class="history-note" data-note="persistence">
      This browser has marked the storage <b>persistent</b> — it won’t be cleared to reclaim space.
    </p>
  ) : (
    <p class="history-note" data-note="persistence">
      This browser has <b>not</b> marked the storage persistent, so it may be cleared if the app
      goes unused. Installing it to your home screen makes that less likely.
    </p>
  );
}

/** The backup mirror in one of its four states: unsupported, needing permission, set, none. */
function BackupSection({ mirror, now }: { mirror: Mirror; now: number }) {
  const { target } = mirror;
  let body;
  if (!mirror.supported) {
    body = <p class="history-note">{kBackupUnsupported}</p>;
  } else if (target?.needsPermission) {
    body = (
      <>
        <p class="history-note">
          <b>{target.label}</b> is still your backup file — this browser just needs permission to
          write to it again after a reload.
        </p>
        <button type="button" class="link-button" onClick={mirror.reconnect}>
          Reconnect {target.label}
        </button>
      </>
    );
  } else if (target) {
    body = (
      <>
        <p class="history-note">
          Mirroring to <b>{target.label}</b> every 30 seconds.
        </p>
        <p class="history-note backup-status" data-status="backup">
          {mirrorStatus(mirror.failed, mirror.lastWriteAt, now)}
        </p>
        <button type="button" class="link-button" onClick={mirror.stop}>
          Stop mirroring
        </button>
      </>
    );
  } else {
    body = (
      <>
        <p class="history-note">
          Keep a copy on your own disk, rewritten every 30 seconds as you type.
        </p>
        <button type="button" class="link-button" onClick={mirror.choose}>
          Choose a backup file…
        </button>
      </>
    );
  }
  return (
    <section class="history-backup" aria-label="Backup file">
      {body}
    </section>
  );
}

export function HistoryPanel(props: HistoryPanelProps) {
  const persisted = usePersisted(!props.desktop);
  const [chosen, setChosen] = useState<string | null>(null);
  const now = new Date();

  return (
    <aside class="panel history-panel" aria-label="History">
      <h2 class="panel-heading">History</h2>
      <p class="history-note" data-note="lives">
        {props.desktop ? kLivesDesktop : kLivesBrowser}
      </p>
      {!props.desktop && persisted !== null && <PersistenceNote persisted={persisted} />}
      <PulseNote store={props.store} />
      <BackupSection mirror={props.mirror} now={now.getTime()} />
      <div class="history-actions">
        <button type="button" class="button small" onClick={props.onSave}>
          Save a version
        </button>
        <button type="button" class="button small" onClick={props.onExport}>
          Export a copy
        </button>
      </div>
      <h3 class="panel-subheading">Versions</h3>
      {props.listing.length === 0 ? (
        <p class="history-empty">{kNoVersions}</p>
      ) : (
        <ul class="history-versions">
          {props.listing.map((version) => {
            const when = absoluteTime(version.at);
            return (
              <li key={version.at}>
                <button
                  type="button"
                  class="history-version"
                  title={`Restore the version from ${when}`}
                  onClick={() => setChosen(version.at)}
                >
                  <span class="history-relative">{relativeTime(version.at, now)}</span>
                  <span class="history-absolute">{when}</span>
                  <span class="history-size">{sizeText(version.size)}</span>
                </button>
                {props.onCompare && (
                  <button
                    type="button"
                    class="link-button history-compare"
                    title={`Mark what changed since the version from ${when}`}
                    onClick={() => props.onCompare!(version.at)}
                  >
                    Compare with this version
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {chosen !== null && (
        <ConfirmDialog
          message={confirmRestoreMessage(absoluteTime(chosen))}
          confirmLabel="Restore"
          onCancel={() => setChosen(null)}
          onConfirm={() => {
            setChosen(null);
            props.onRestore(chosen);
          }}
        />
      )}
    </aside>
  );
}
