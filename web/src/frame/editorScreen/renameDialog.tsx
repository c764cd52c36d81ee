/**
 * The rename dialog: the new name for a character, what the rename will change, and whether
 * mentions in the rest of the script change too.
 */
import { useState } from 'preact/hooks';
import { nameKey, type RenamePlan } from '../../editor/rename';
import { Modal } from '../../host/dialogs';

export interface RenameDialogProps {
  oldName: string;
  plan: RenamePlan;
  onRename: (newName: string, mentions: boolean) => void;
  onCancel: () => void;
  /** The speeches Analysis lists for the name, when the rename started there. */
  speeches?: number;
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function RenameDialog({ oldName, plan, onRename, onCancel, speeches }: RenameDialogProps) {
  const [newName, setNewName] = useState('');
  const [mentions, setMentions] = useState(true);
  // A change of letter case alone is no rename: the cues show in capitals either way.
  const enabled = newName.trim() !== '' && nameKey(newName) !== nameKey(oldName);
  const rename = () => {
    if (enabled) onRename(newName, plan.mentions > 0 && mentions);
  };
  return (
    <Modal role="dialog" class="rename-dialog" label="Rename character" onDismiss={onCancel}>
      <p class="modal-message">
        Rename <b>{oldName}</b>
      </p>
      <label class="rename-field">
        <span>New name</span>
        <input
          type="text"
          data-autofocus
          spellcheck={false}
          value={newName}
          onInput={(event) => setNewName((event.target as HTMLInputElement).value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            rename();
          }}
        />
      </label>
      <p class="rename-note">
        {counted(plan.cues, 'character cue', 'character cues')} will change.
        {plan.mentions === 0 && ' The name appears nowhere else.'}
      </p>
      {speeches !== undefined && speeches !== plan.cues && (
        <p class="rename-note rename-why">
          Analysis lists {counted(speeches, 'speech', 'speeches')}: it counts the dialogue and
          lyrics under a cue, and one cue can lead several; here each cue counts once, in the script
          and the pad.
        </p>
      )}
      {plan.mentions > 0 && (
        <label class="rename-mentions">
          <input
            type="checkbox"
            checked={mentions}
            onChange={(event) => setMentions((event.target as HTMLInputElement).checked)}
          />
          <span>
            Also replace {counted(plan.mentions, 'mention', 'mentions')} in action, dialogue and
            headings — whole words only, keeping their capitals.
          </span>
        </label>
      )}
      <div class="modal-actions">
        <button type="button" class="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="button primary" disabled={!enabled} onClick={rename}>
          Rename
        </button>
      </div>
    </Modal>
  );
}
