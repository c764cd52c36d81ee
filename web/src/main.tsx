import { render } from 'preact';
import { initEngine } from './engine';
import { Root } from './frame/root';
import { recoverFromJournal } from './frame/library';
import { pageStore } from './host/store';
import { installFlushEntryPoint } from './safety/flush';
import '../../build/generated/engine/fontFaces.css';
import './frame/styles.css';

async function start(): Promise<void> {
  await initEngine();
  const store = pageStore();
  // Before anything reads the library: what a crash kept only in the journal goes back in.
  await recoverFromJournal(store);
  const mount = document.getElementById('root');
  if (!mount) throw new Error('#root not found');
  render(<Root store={store} win={window} />, mount);
  // The desktop host calls this before its window closes, to have the open script written.
  installFlushEntryPoint(window);
}

void start();
