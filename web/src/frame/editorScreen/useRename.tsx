/**
 * Renaming a character across the script and the pad: Analysis names the character, the
 * dialog shows what will change and asks about mentions in the text, and the rename is made
 * in the open editors (each as one undoable step) and in the stored pad when it is closed.
 */
import { useState } from 'preact/hooks';
import type { ElementEditor } from '../../editor/editor';
import { renameCommand, renameList, renamedMessage, renamePlan } from '../../editor/rename';
import type { Element } from '../../engine/types';
import { RenameDialog } from './renameDialog';

export interface RenameHost {
  script: () => ElementEditor | null;
  /** The pad's editor while the pad is open. */
  padEditor: () => ElementEditor | null;
  /** The script's elements as they stand. */
  elements: () => readonly Element[];
  /** The pad as last reported, and how to replace it while its editor is closed. */
  pad: readonly Element[];
  setPad: (change: (old: Element[]) => Element[]) => void;
  /** How many speeches Analysis lists for the name. */
  speechesOf: (name: string) => number | undefined;
  tell: (text: string) => void;
  /** Hands the focus back to the writing once the dialog has gone. */
  backToWriting: () => void;
}

export function useRename(host: RenameHost) {
  const [renaming, setRenaming] = useState<string | null>(null);
  // Counted over the script and the pad as they are before the change.
  const planOf = (name: string) => renamePlan(name, [...host.elements(), ...host.pad]);
  const apply = (oldName: string, newName: string, mentions: boolean) => {
    const plan = planOf(oldName);
    const options = { mentions };
    setRenaming(null);
    host.script()?.run(renameCommand(oldName, newName, options));
    const pad = host.padEditor();
    if (pad) pad.run(renameCommand(oldName, newName, options));
    else host.setPad((old) => renameList(old, oldName, newName, options) ?? old);
    host.tell(renamedMessage(oldName, newName, plan, options));
  };
  const view = renaming !== null && (
    <RenameDialog
      oldName={renaming}
      plan={planOf(renaming)}
      speeches={host.speechesOf(renaming)}
      onCancel={() => {
        setRenaming(null);
        host.backToWriting();
      }}
      onRename={(newName, mentions) => apply(renaming, newName, mentions)}
    />
  );
  return { start: setRenaming, view };
}
