import { render } from 'preact';
import { initEngine } from './engine';
import { Root } from './frame/root';
import { pageStore } from './frame/store';
import './frame/styles.css';

async function start(): Promise<void> {
  await initEngine();
  const store = pageStore();
  const mount = document.getElementById('root');
  if (!mount) throw new Error('#root not found');
  render(<Root store={store} win={window} />, mount);
}

void start();
