/**
 * A script in production: its revision sets and revision mode, comparing with a kept version,
 * and the locks on scene numbers and pages. The screen keeps these beside the script (they are
 * saved with it); what changed, how scenes number and where pages break are the engine's
 * answers, which the script editor takes as one undoable change.
 */
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ElementEditor } from '../../editor/editor';
import { lockSceneNumbers, markChanges, revisionSet, unlockSceneNumbers } from '../../engine';
import { errorText } from '../../engine/errorText';
import type {
  Element,
  LockedPages,
  RevisionSet,
  Revisions,
  ScriptDocument,
} from '../../engine/types';
import { ConfirmDialog, Modal } from '../../host/dialogs';
import type { MenuEntry } from './menuBar';
import './production.css';

/** What a script in production keeps beside its elements. */
export type ProductionFields = Pick<
  ScriptDocument,
  'revisions' | 'sceneNumbersLocked' | 'lockedPages'
>;

export const kClearMarksMessage =
  'Clear every revision mark in the script? Do this when the pages go out again in full. The sets stay listed.';
export const kUnlockNumbersMessage =
  'Unlock the scene numbers? The scenes are numbered from 1 again and the omitted scenes go.';
export const kUnlockPagesMessage =
  'Unlock the pages? The script is paginated afresh, and the page numbers the crew has may move.';

const kNoSets: readonly RevisionSet[] = [];

/** Today as the sets keep their dates: the writer's own calendar day. */
export function today(now = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

/** The set a new revision takes: the next of the sequence after the sets the script has. */
export function nextSet(sets: readonly RevisionSet[], date: string): RevisionSet {
  const style = revisionSet(sets.length + 1);
  const id = sets.reduce((highest, set) => Math.max(highest, set.id), 0) + 1;
  return { id, name: style.name, color: style.color, date };
}

/** The revisions with `set` added, or the same when it is already one of them. */
function withSet(revisions: Revisions | undefined, set: RevisionSet): Revisions {
  const sets = revisions?.sets ?? [];
  if (sets.some((s) => s.id === set.id)) return revisions!;
  return { ...revisions, sets: [...sets, set] };
}

/** The same elements without revision marks; the same array when none had any. */
export function withoutMarks(elements: readonly Element[]): Element[] | null {
  if (!elements.some((e) => e.revision !== undefined || e.deletedBefore !== undefined)) return null;
  return elements.map((e) => {
    if (e.revision === undefined && e.deletedBefore === undefined) return e;
    const { revision: _r, deletedBefore: _d, ...rest } = e;
    return rest;
  });
}

type Dialog =
  | { kind: 'start'; set: RevisionSet }
  | { kind: 'compare'; at: string; before: Element[] }
  | { kind: 'clear' }
  | { kind: 'unlockNumbers' }
  | { kind: 'unlockPages' };

export interface ProductionDeps {
  editor: () => ElementEditor | null;
  /** The script's elements as they stand. */
  elements: () => Element[];
  /** The layout engine's locked pages for the script as it stands. */
  lockPages: () => Promise<LockedPages>;
  /** Where the focus goes back after a dialog. */
  backToWriting: () => void;
  /** Something to tell the writer. */
  tell: (message: string) => void;
}

export function useProduction(initial: ScriptDocument, deps: ProductionDeps) {
  const [revisions, setRevisions] = useState<Revisions | undefined>(initial.revisions);
  const [numbersLocked, setNumbersLocked] = useState(initial.sceneNumbersLocked === true);
  const [lockedPages, setLockedPages] = useState<LockedPages | undefined>(initial.lockedPages);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const latest = useRef(deps);
  latest.current = deps;

  const sets = revisions?.sets ?? kNoSets;
  const current = sets.find((set) => set.id === revisions?.current) ?? null;
  const mode = { sets, current: current?.id ?? null };
  const modeRef = useRef(mode);
  modeRef.current = mode;
  useEffect(() => {
    latest.current.editor()?.setRevisionMode(modeRef.current);
  }, [sets, current?.id]);
  useEffect(() => {
    latest.current.editor()?.setNumbersLocked(numbersLocked);
  }, [numbersLocked]);

  // The same object while nothing changed: the screen's script, and its saving, follow it.
  const fields = useMemo(() => {
    const kept: ProductionFields = {};
    if (revisions && revisions.sets.length > 0) kept.revisions = revisions;
    if (numbersLocked) kept.sceneNumbersLocked = true;
    if (lockedPages !== undefined) kept.lockedPages = lockedPages;
    return kept;
  }, [revisions, numbersLocked, lockedPages]);

  const close = () => {
    setDialog(null);
    setTimeout(() => latest.current.backToWriting(), 0);
  };

  const startRevision = (set: RevisionSet) => {
    setRevisions((old) => ({ ...withSet(old, set), current: set.id }));
    close();
  };

  const compare = (before: Element[], set: RevisionSet) => {
    const { editor, elements } = latest.current;
    const marked = markChanges(before, elements(), set.id);
    setRevisions((old) => withSet(old, set));
    // The end mark goes with the elements, in the editor's one undoable step; the screen
    // follows it through `deletedAtEndChanged`.
    editor()?.adoptElements(marked.elements, true, marked.deletedAtEnd);
    close();
  };

  const clearMarks = () => {
    const { editor, elements } = latest.current;
    const now = elements();
    editor()?.adoptElements(withoutMarks(now) ?? now, true, null);
    close();
  };

  /** The editor's mark of a deletion at the script's end, after any change or undo. */
  const deletedAtEndChanged = (set: number | null) =>
    setRevisions((old) => {
      if (!old || (old.deletedAtEnd ?? null) === set) return old;
      const { deletedAtEnd: _gone, ...rest } = old;
      return set === null ? rest : { ...rest, deletedAtEnd: set };
    });

  const lockNumbers = () => {
    const { editor, elements } = latest.current;
    // The numbers and the lock go together: undo leaves both, Unlock takes both away.
    editor()?.adoptElements(lockSceneNumbers(elements()), false);
    setNumbersLocked(true);
  };

  const unlockNumbers = () => {
    const { editor, elements } = latest.current;
    editor()?.adoptElements(unlockSceneNumbers(elements()), false);
    setNumbersLocked(false);
    close();
  };

  const lockPages = () => {
    latest.current
      .lockPages()
      .then((value) => setLockedPages(value))
      .catch((error: unknown) =>
        latest.current.tell(`The pages could not be locked: ${errorText(error)}. Try again.`),
      );
  };

  /** The Format menu's entries; `showNumbers` is the switch that shows scene numbers. */
  const menus = (showNumbers: MenuEntry): MenuEntry[] => [
    {
      label: 'Revisions',
      submenu: () => [
        {
          label: 'Start next revision…',
          action: () => setDialog({ kind: 'start', set: nextSet(sets, today()) }),
        },
        {
          label: 'Stop revision',
          disabled: current === null,
          action: () => setRevisions((old) => old && { ...old, current: undefined }),
        },
        'rule',
        { label: 'Clear all marks…', action: () => setDialog({ kind: 'clear' }) },
      ],
    },
    {
      label: 'Scene numbers',
      submenu: () => [
        showNumbers,
        'rule',
        { label: 'Lock', checked: numbersLocked, disabled: numbersLocked, action: lockNumbers },
        {
          label: 'Unlock…',
          disabled: !numbersLocked,
          action: () => setDialog({ kind: 'unlockNumbers' }),
        },
      ],
    },
    {
      label: 'Pages',
      submenu: () => [
        {
          label: 'Lock',
          checked: fields.lockedPages !== undefined,
          disabled: fields.lockedPages !== undefined,
          action: lockPages,
        },
        {
          label: 'Unlock…',
          disabled: fields.lockedPages === undefined,
          action: () => setDialog({ kind: 'unlockPages' }),
        },
      ],
    },
  ];

  /** Opens the dialog that marks what changed since the version `before` was kept at `at`. */
  const compareWith = (at: string, before: Element[]) => setDialog({ kind: 'compare', at, before });

  let view = null;
  if (dialog?.kind === 'start') {
    view = <StartRevisionDialog proposed={dialog.set} onStart={startRevision} onCancel={close} />;
  } else if (dialog?.kind === 'compare') {
    view = (
      <CompareDialog
        at={dialog.at}
        sets={sets}
        next={nextSet(sets, today())}
        onCompare={(set) => compare(dialog.before, set)}
        onCancel={close}
      />
    );
  } else if (dialog) {
    const [message, label, run] =
      dialog.kind === 'clear'
        ? [kClearMarksMessage, 'Clear marks', clearMarks]
        : dialog.kind === 'unlockNumbers'
          ? [kUnlockNumbersMessage, 'Unlock', unlockNumbers]
          : [
              kUnlockPagesMessage,
              'Unlock',
              () => {
                setLockedPages(undefined);
                close();
              },
            ];
    view = (
      <ConfirmDialog message={message} confirmLabel={label} onConfirm={run} onCancel={close} />
    );
  }

  return {
    fields,
    /** The set marking changes now, for the status line. */
    current,
    /** Tells a newly made script editor the revision mode. */
    attach: (editor: ElementEditor) => {
      editor.setRevisionMode(modeRef.current);
      editor.setNumbersLocked(numbersLocked);
      editor.setDeletedAtEnd(revisions?.deletedAtEnd ?? null);
    },
    deletedAtEndChanged,
    menus,
    compareWith,
    view,
  };
}

function Swatch({ color }: { color: string }) {
  return <span class="revision-swatch" style={{ background: color }} aria-hidden="true" />;
}

function StartRevisionDialog(props: {
  proposed: RevisionSet;
  onStart: (set: RevisionSet) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(props.proposed.name);
  const [date, setDate] = useState(props.proposed.date);
  const ok = name.trim() !== '';
  const start = () => {
    if (ok) props.onStart({ ...props.proposed, name: name.trim(), date });
  };
  return (
    <Modal
      role="dialog"
      class="revision-dialog"
      label="Start next revision"
      onDismiss={props.onCancel}
    >
      <h2>Start the next revision</h2>
      <p class="modal-message">
        From now on every element you add or change is marked{' '}
        <Swatch color={props.proposed.color} /> <b>{props.proposed.name}</b>.
      </p>
      <label class="revision-field">
        <span>Name</span>
        <input
          type="text"
          name="revision-name"
          data-autofocus
          spellcheck={false}
          value={name}
          onInput={(event) => setName((event.target as HTMLInputElement).value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            start();
          }}
        />
      </label>
      <label class="revision-field">
        <span>Date</span>
        <input
          type="date"
          name="revision-date"
          value={date}
          onInput={(event) => setDate((event.target as HTMLInputElement).value)}
        />
      </label>
      <div class="modal-actions">
        <button type="button" class="button" onClick={props.onCancel}>
          Cancel
        </button>
        <button type="button" class="button primary" disabled={!ok} onClick={start}>
          Start revision
        </button>
      </div>
    </Modal>
  );
}

function CompareDialog(props: {
  at: string;
  sets: readonly RevisionSet[];
  next: RevisionSet;
  onCompare: (set: RevisionSet) => void;
  onCancel: () => void;
}) {
  const [chosen, setChosen] = useState(props.next.id);
  const choices = [...props.sets, props.next];
  const set = choices.find((s) => s.id === chosen) ?? props.next;
  return (
    <Modal
      role="dialog"
      class="revision-dialog"
      label="Compare with this version"
      onDismiss={props.onCancel}
    >
      <h2>Compare with this version</h2>
      <p class="modal-message">
        Every element that differs from this version is marked with the set you choose.
      </p>
      <div role="radiogroup" aria-label="Revision set" class="revision-sets">
        {choices.map((s) => (
          <label key={s.id}>
            <input
              type="radio"
              name="revision-set"
              value={String(s.id)}
              checked={s.id === chosen}
              onChange={() => setChosen(s.id)}
            />{' '}
            <Swatch color={s.color} /> {s === props.next ? `${s.name} (new)` : s.name}
          </label>
        ))}
      </div>
      <div class="modal-actions">
        <button type="button" class="button" onClick={props.onCancel}>
          Cancel
        </button>
        <button
          type="button"
          class="button primary"
          data-autofocus
          onClick={() => props.onCompare(set)}
        >
          Mark changes
        </button>
      </div>
    </Modal>
  );
}
