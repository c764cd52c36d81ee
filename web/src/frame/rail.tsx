/** The rail: the column (or strip) of actions that frames both screens. */
import type { ComponentChildren } from 'preact';

export function Rail({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <nav class="rail" aria-label={label}>
      {children}
    </nav>
  );
}

export function Brand({ onClick }: { onClick?: () => void }) {
  const name = (
    <>
      fennel<span class="brand-dot">.</span>
    </>
  );
  return onClick ? (
    <button type="button" class="brand" onClick={onClick}>
      {name}
    </button>
  ) : (
    <div class="brand">{name}</div>
  );
}

/** A rail button; a switch names itself with `item` and shows whether it is `pressed`. */
export function RailItem(props: {
  icon: string;
  label: string;
  current?: boolean;
  item?: string;
  pressed?: boolean;
  title?: string;
  onClick?: () => void;
}) {
  return (
    <button
      type="button"
      class="rail-item"
      data-item={props.item}
      aria-current={props.current ? 'page' : undefined}
      aria-pressed={props.pressed}
      title={props.title}
      onClick={props.onClick}
    >
      <span class="rail-icon" aria-hidden="true">
        {props.icon}
      </span>
      <span class="rail-label">{props.label}</span>
    </button>
  );
}

export const RailSeparator = () => <hr class="rail-separator" />;
export const RailSpacer = () => <div class="rail-spacer" aria-hidden="true" />;
