/**
 * The application menu bar of the editor screen. One menu open at a time; while one is open,
 * pointing at another title opens that one; a press outside or Escape closes it (the Escape
 * is marked handled, so it does not also leave zen). Choosing an item closes, then acts.
 */
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { markEscapeHandled } from '../../host/escape';

export type MenuEntry =
  | {
      label: string;
      shortcut?: string;
      checked?: boolean;
      disabled?: boolean;
      action: () => void;
    }
  | { label: string; submenu: () => MenuEntry[] }
  | 'rule';

type ItemEntry = Exclude<MenuEntry, 'rule' | { submenu: unknown }>;

export interface Menu {
  title: string;
  /** Built when the menu opens, so check marks and disabled states are current. */
  entries: () => MenuEntry[];
}

export function MenuBar({ menus }: { menus: Menu[] }) {
  const [open, setOpenMenu] = useState<number | null>(null);
  // The label of the submenu open inside the open menu.
  const [sub, setSub] = useState<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const setOpen = (index: number | null) => {
    setOpenMenu(index);
    setSub(null);
  };

  // Pointing at another item of the menu closes its open submenu; items inside one leave it open.
  const item = (entry: ItemEntry, nested: boolean) => (
    <button
      type="button"
      key={entry.label}
      class="menu-entry"
      role={entry.checked === undefined ? 'menuitem' : 'menuitemcheckbox'}
      aria-checked={entry.checked}
      aria-disabled={entry.disabled || undefined}
      onMouseDown={(event) => event.preventDefault()}
      onPointerEnter={() => nested || setSub(null)}
      onClick={() => {
        if (entry.disabled) return;
        setOpen(null);
        entry.action();
      }}
    >
      <span class="menu-mark" aria-hidden="true">
        {entry.checked ? '✓' : ''}
      </span>
      <span class="menu-label">{entry.label}</span>
      {entry.shortcut && <span class="menu-shortcut">{entry.shortcut}</span>}
    </button>
  );
  const entries = (list: MenuEntry[], nested = false) =>
    list.map((entry, i) => {
      if (entry === 'rule') return <hr key={i} class="menu-rule" />;
      if (!('submenu' in entry)) return item(entry, nested);
      return (
        <div class="menu-sub-anchor" key={entry.label}>
          <button
            type="button"
            class="menu-entry"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={sub === entry.label}
            onMouseDown={(event) => event.preventDefault()}
            onPointerEnter={() => setSub(entry.label)}
            onClick={() => setSub(entry.label)}
          >
            <span class="menu-mark" aria-hidden="true" />
            <span class="menu-label">{entry.label}</span>
            <span class="menu-shortcut" aria-hidden="true">
              ▸
            </span>
          </button>
          {sub === entry.label && (
            <div class="menu-drop menu-sub" role="menu" aria-label={entry.label}>
              {entries(entry.submenu(), true)}
            </div>
          )}
        </div>
      );
    });

  // Installed before the next paint, so an Escape right after opening already finds it.
  useLayoutEffect(() => {
    if (open === null) return;
    const onPointer = (event: PointerEvent) => {
      if (bar.current && !bar.current.contains(event.target as Node)) setOpen(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      markEscapeHandled(event);
      setOpen(null);
    };
    document.addEventListener('pointerdown', onPointer, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  return (
    <div class="menu-bar" role="menubar" ref={bar}>
      {menus.map((menu, index) => (
        <div class="menu-bar-anchor" key={menu.title}>
          <button
            type="button"
            class="menu-title"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === index}
            // Keeps the caret in the editor while the menu is used.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => setOpen(open === index ? null : index)}
            onPointerEnter={() => open !== null && open !== index && setOpen(index)}
          >
            {menu.title}
          </button>
          {open === index && (
            <div class="menu-drop" role="menu" aria-label={menu.title}>
              {entries(menu.entries())}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
