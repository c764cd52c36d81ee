/**
 * The export flow as the editor screen uses it: `openExport()`, "menu:export", Ctrl or ⌘
 * with Shift and E, and Ctrl or ⌘ with P (printing means a PDF here, not a picture of the
 * application) show the dialog, Export runs the
 * export in the background, and a PDF's message appears in a message dialog.
 */
import { useEffect, useMemo, useState } from 'preact/hooks';
import { onCommand } from '../frame/commands';
import { MessageDialog } from '../frame/dialogs';
import { shellBridge } from '../frame/shell';
import { fileNameStem } from '../engine';
import { ExportDialog } from './exportDialog';
import { exportScript, type ExportInput } from './exportScript';
import { choosesDestination, saveSetting } from './save';

// The layout module is large and loaded only when a PDF is first asked for.
const loadLayout = () => import('../engine/layout').then((layout) => layout.layoutEngine());

export function useExport(input: () => ExportInput) {
  const [open, setOpen] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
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
          onCancel={() => setOpen(false)}
          onExport={(fileName, format, paper) => {
            setOpen(false);
            const snapshot = { ...input(), paper };
            void exportScript(format, fileName, snapshot, setting, loadLayout).then(
              (text) => text !== null && setMessage(text),
              () => undefined,
            );
          }}
        />
      )}
      {message !== null && <MessageDialog message={message} onClose={() => setMessage(null)} />}
    </>
  );
  return { openExport: () => setOpen(true), exportView: view };
}
