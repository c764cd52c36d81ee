/**
 * The export flow as the editor screen uses it: `openExport()`, "menu:export", Ctrl or ⌘
 * with Shift and E, and Ctrl or ⌘ with P (printing means a PDF here, not a picture of the
 * application) show the dialog, Export runs the
 * export in the background, and a PDF's message appears in a message dialog.
 */
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { onCommand } from '../host/commands';
import { MessageDialog } from '../host/dialogs';
import { shellBridge } from '../host/shell';
import { fileNameStem } from '../engine';
import { errorText } from '../engine/errorText';
import { ExportDialog } from './exportDialog';
import { exportScript, type ExportInput, type PdfStep } from './exportScript';
import { choosesDestination, saveSetting } from './save';

/**
 * The worker reports each page it lays out, and each report the status line shows re-renders
 * the screen: a long script's pages are shown at most this often, so the page's thread stays
 * free to take the PDF when it comes.
 */
const kPageProgressMs = 100;

// The layout module is large and loaded only when a PDF is first asked for.
const loadLayout = () => import('../engine/layout').then((layout) => layout.layoutEngine());

/** What the status line says while a PDF is made. */
export function pdfStepText(
  step: PdfStep,
  pages: number | null | undefined,
  page?: number,
): string {
  switch (step) {
    case 'engine':
      return 'Making the PDF: loading the layout engine…';
    case 'layout':
      // The page count is the engine's last one, so a script grown since may pass it.
      if (page !== undefined) {
        return typeof pages === 'number' && page <= pages
          ? `Making the PDF: laying out page ${page} of ${pages}…`
          : `Making the PDF: laying out page ${page}…`;
      }
      return typeof pages === 'number'
        ? `Making the PDF: laying out ${pages} ${pages === 1 ? 'page' : 'pages'}…`
        : 'Making the PDF: laying out the pages…';
    case 'save':
      return 'Making the PDF: saving…';
  }
}

export function useExport(input: () => ExportInput) {
  const [open, setOpen] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // While a PDF is being made: the step it is at. The dialog stays until it is saved.
  const [making, setMaking] = useState<string | null>(null);
  // Each PDF run has a number; cancelling moves it on, and a run that is no longer current
  // has its result dropped.
  const run = useRef(0);
  const close = () => {
    run.current += 1;
    setMaking(null);
    setOpen(false);
  };
  const setting = useMemo(() => saveSetting(window, shellBridge(window)), []);

  // While the screen is open: "menu:export" from the host's menu, Ctrl or ⌘ with Shift and E,
  // and Ctrl or ⌘ with P.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (!(event.shiftKey ? key === 'e' : key === 'p')) return;
      event.preventDefault();
      setOpen(true);
    };
    window.addEventListener('keydown', onKey);
    const stop = onCommand(window, 'menu:export', () => setOpen(true));
    return () => {
      window.removeEventListener('keydown', onKey);
      stop();
    };
  }, []);

  const view = (
    <>
      {open && (
        <ExportDialog
          suggestedName={fileNameStem(input().document.title)}
          choosesDestination={choosesDestination(setting)}
          paper={input().paper}
          revisions={(input().document.revisions?.sets.length ?? 0) > 0}
          making={making !== null}
          onCancel={close}
          onExport={(fileName, format, paper, revisions) => {
            const snapshot = { ...input(), paper, revisions };
            if (format !== 'pdf') setOpen(false);
            const ticket = ++run.current;
            const current = () => run.current === ticket;
            const finish = (text: string | null) => {
              if (!current()) return;
              close();
              if (text !== null) setMessage(text);
            };
            let pageShownAt = -Infinity;
            void exportScript(format, fileName, snapshot, setting, loadLayout, (step, page) => {
              if (!current()) return false;
              if (page !== undefined) {
                const now = performance.now();
                if (now - pageShownAt < kPageProgressMs) return true;
                pageShownAt = now;
              }
              setMaking(pdfStepText(step, snapshot.pages, page));
              return true;
            }).then(finish, (error: unknown) => finish(`The export failed: ${errorText(error)}`));
          }}
        />
      )}
      {message !== null && <MessageDialog message={message} onClose={() => setMessage(null)} />}
    </>
  );
  return { openExport: () => setOpen(true), exportView: view, exportProgress: making };
}
