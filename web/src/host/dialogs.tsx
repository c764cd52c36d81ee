/**
 * The two small modals every screen reuses: a message with "OK", and a confirm with "Cancel"
 * and a dangerous confirm button. Both are native modal dialogs, so focus stays inside them
 * and the rest of the page is inert while they are open.
 */
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { markEscapeHandled } from './escape';

interface ModalProps {
  role: 'alertdialog' | 'dialog';
  label: string;
  /** Extra style classes beside "modal". */
  class?: string;
  onDismiss: () => void;
  children: ComponentChildren;
}

export function Modal({ role, label, class: extraClass, onDismiss, children }: ModalProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal?.();
    dialog.querySelector<HTMLElement>('[data-autofocus]')?.focus();
    return () => dialog.close?.();
  }, []);

  return (
    <dialog
      ref={ref}
      class={extraClass ? `modal ${extraClass}` : 'modal'}
      role={role}
      aria-modal="true"
      aria-label={label}
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        markEscapeHandled(event);
        dismiss.current();
      }}
      onCancel={(event) => event.preventDefault()}
      onClick={(event) => {
        // A click on the backdrop lands on the dialog element itself, outside its box.
        const dialog = ref.current;
        if (!dialog || event.target !== dialog) return;
        const box = dialog.getBoundingClientRect();
        const inside =
          event.clientX >= box.left &&
          event.clientX <= box.right &&
          event.clientY >= box.top &&
          event.clientY <= box.bottom;
        if (!inside) dismiss.current();
      }}
    >
      <div class="modal-body">{children}</div>
    </dialog>
  );
}

export function MessageDialog({ message, onClose }: { message: string; onClose: () => void }) {
  return (
    <Modal role="alertdialog" label={message} onDismiss={onClose}>
      <p class="modal-message">{message}</p>
      <div class="modal-actions">
        <button type="button" class="button primary" data-autofocus onClick={onClose}>
          OK
        </button>
      </div>
    </Modal>
  );
}

export function ConfirmDialog({
  message,
  confirmLabel = 'OK',
  onConfirm,
  onCancel,
}: {
  message: string;
  confirmLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <Modal role="alertdialog" label={message} onDismiss={onCancel}>
      <p class="modal-message">{message}</p>
      <div class="modal-actions">
        <button type="button" class="button" data-autofocus onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="button danger" onClick={onConfirm}>
          {confirmLabel}
        </button>
      </div>
    </Modal>
  );
}
