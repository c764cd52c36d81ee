/**
 * The handled-Escape mark: whatever uses an Escape press (a menu, a dialog, the find bar)
 * marks that very event, so that outer handlers such as zen mode leave it alone and one press
 * closes only the innermost thing. The mark lives on the event object, so nothing outlives it.
 */

const kHandled = Symbol('fennel.escapeHandled');

type Markable = Event & { [kHandled]?: true };

export function markEscapeHandled(event: Event): void {
  (event as Markable)[kHandled] = true;
}

export function isEscapeHandled(event: Event): boolean {
  return (event as Markable)[kHandled] === true;
}
