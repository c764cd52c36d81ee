import { useMemo, useState } from 'preact/hooks';
import type { ElementEditor, SuggestionKey } from '../../editor/editor';
import type { Element } from '../../engine/types';
import { useCursor, type Cursor } from './cursor';
import { ElementBar } from './elementBar';
import { speechCueLookup } from './elementLists';
import type { Platform } from './platform';
import type { SidePanel } from './useSidePanel';
import { SuggestionPopup, SuggestionStrip, useSuggestions } from './suggestions';

/**
 * What follows the cursor: the suggestion list (pop-up or strip) and the element bar. A
 * keystroke re-renders these alone, not the screen around them.
 */
export function CursorTools(props: {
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
  /** The side panel open beside the page: opening one moves the pop-up. */
  panel: SidePanel | null;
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
        measureOn={[current.text, current.index, props.padActive, props.panel, titleOpen]}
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
