/**
 * The export flow as the editor screen uses it: `openExport()`, "menu:export", Ctrl or ⌘
 * with Shift and E, and Ctrl or ⌘ with P (printing means a PDF here, not a picture of the
 * application) show the dialog, Export runs the
 * export in the background, and a PDF's message appears in a message dialog.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { onCommand } from '../host/commands';
import { MessageDialog } from '../host/dialogs';
import { shellBridge } from '../host/shell';
import { fileNameStem } from '../engine';
import { errorText } from '../engine/errorText';
import { ExportDialog } from './exportDialog';
import { exportScript, type ExportInput, type PdfStep } from './exportScript';
import { choosesDestination, saveSetting, type SaveSetting } from './save';
import { useLive, useLiveValue, type Live } from '../host/live';

/**
 * The worker reports each page it lays out: a long script's pages are shown at most this often,
 * so the page's thread stays free to take the PDF when it comes.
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

interface ExportFlowProps {
  input: () => ExportInput;
  shown: Live<boolean>;
  progress: Live<string | null>;
  setting: SaveSetting;
}

/**
 * The dialog and its message. Their state is kept here, and the step a PDF is at in `progress`,
 * so showing them and each step reported re-render only what shows them, never the screen.
 */
function ExportFlow({ input, shown, progress, setting }: ExportFlowProps) {
  const open = useLive(shown);
  const [message, setMessage] = useState<string | null>(null);
  const making = useLive(progress) !== null;
  // Each PDF run has a number; cancelling moves it on, and a run that is no longer current
  // has its result dropped.
  const run = useRef(0);
  const close = () => {
    run.current += 1;
    progress.set(null);
    shown.set(false);
  };
  return (
    <>
      {open && (
        <ExportDialog
          suggestedName={fileNameStem(input().document.title)}
          choosesDestination={choosesDestination(setting)}
          paper={input().paper}
          revisions={(input().document.revisions?.sets.length ?? 0) > 0}
          making={making}
          onCancel={close}
          onExport={(fileName, format, paper, revisions) => {
            const snapshot = { ...input(), paper, revisions };
            if (format !== 'pdf') shown.set(false);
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
              progress.set(pdfStepText(step, snapshot.pages, page));
              return true;
            }).then(finish, (error: unknown) => finish(`The export failed: ${errorText(error)}`));
          }}
        />
      )}
      {message !== null && <MessageDialog message={message} onClose={() => setMessage(null)} />}
    </>
  );
}

/**
 * `exportView` is placed once in the screen; `exportProgress` is the step a PDF is at, null
 * when none is being made.
 */
export function useExport(input: () => ExportInput) {
  const shown = useLiveValue(false);
  const progress = useLiveValue<string | null>(null);
  const setting = useMemo(() => saveSetting(window, shellBridge(window)), []);

  // While the screen is open: "menu:export" from the host's menu, Ctrl or ⌘ with Shift and E,
  // and Ctrl or ⌘ with P.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (!(event.shiftKey ? key === 'e' : key === 'p')) return;
      event.preventDefault();
      shown.set(true);
    };
    window.addEventListener('keydown', onKey);
    const stop = onCommand(window, 'menu:export', () => shown.set(true));
    return () => {
      window.removeEventListener('keydown', onKey);
      stop();
    };
  }, [shown]);

  const openExport = useCallback(() => shown.set(true), [shown]);
  const view = <ExportFlow input={input} shown={shown} progress={progress} setting={setting} />;
  return { openExport, exportView: view, exportProgress: progress };
}
