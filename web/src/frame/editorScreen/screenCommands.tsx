/**
 * A command of the editor screen: what it is called, the keys that run it, whether it is on,
 * and what it does. The menu bar, the rail and the screen's own key bindings all read the one
 * table of them (`useScreenCommands`), so a command's words and state cannot drift apart
 * between them.
 */
import { useEffect, useRef } from 'preact/hooks';
import { RailItem } from '../rail';
import type { MenuEntry } from './menuBar';
import { shortcut, type Platform } from './platform';

/** A key pressed with the command key (Ctrl, or ⌘ on macOS). */
export interface Chord {
  key: string;
  shift?: boolean;
  /**
   * The screen itself listens for the chord anywhere in the window; otherwise the chord is
   * only shown, and the editor's key map (or the export flow) binds it.
   */
  bound?: boolean;
}

export interface ScreenCommand {
  /** The words in the menu bar; also on the rail unless its place says otherwise. */
  label: string;
  chord?: Chord;
  /** Shortcut text that is not a chord with the command key ("Esc leaves", "Ctrl+Alt+1"). */
  shortcut?: string;
  /** For switches: the menu's check mark and the rail's pressed state. */
  on?: boolean;
  disabled?: boolean;
  run: () => void;
  /** Its place on the rail, when it has one. */
  rail?: RailPlace;
}

export interface RailPlace {
  icon: string;
  label?: string;
  title?: string;
  /** Names a switch on the rail (`data-item`); plain actions have none. */
  item?: string;
  /** Where the rail's button differs from the menu's entry. */
  pressed?: boolean;
  run?: () => void;
}

export function shortcutText(platform: Platform, command: ScreenCommand): string | undefined {
  if (command.shortcut !== undefined) return command.shortcut;
  const chord = command.chord;
  return chord && shortcut(platform, chord.key, chord.shift === true);
}

export function menuEntry(platform: Platform, command: ScreenCommand): MenuEntry {
  return {
    label: command.label,
    shortcut: shortcutText(platform, command),
    checked: command.on,
    disabled: command.disabled,
    action: command.run,
  };
}

export function RailCommand({ command }: { command: ScreenCommand }) {
  const place = command.rail;
  if (!place) return null;
  return (
    <RailItem
      icon={place.icon}
      label={place.label ?? command.label}
      item={place.item}
      title={place.title}
      pressed={place.item === undefined ? undefined : (place.pressed ?? command.on === true)}
      onClick={place.run ?? command.run}
    />
  );
}

function matches(chord: Chord, event: KeyboardEvent): boolean {
  return (
    event.shiftKey === (chord.shift === true) && event.key.toLowerCase() === chord.key.toLowerCase()
  );
}

/**
 * Binds the chords the screen listens for while it is open; each takes the place of the
 * browser's own action for those keys. `commands` is read when a key is pressed, so the
 * latest table acts.
 */
export function useBoundChords(commands: () => readonly ScreenCommand[]): void {
  const latest = useRef(commands);
  latest.current = commands;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const command = latest
        .current()
        .find((c) => c.chord?.bound === true && matches(c.chord, event));
      if (!command) return;
      event.preventDefault();
      command.run();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
