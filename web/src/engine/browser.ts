// Loading the core module in the page: the bundler supplies the address of the
// .wasm file, and the loader fetches and instantiates it.

import createCoreModule from '../../../build/wasm/core/fennel_core.mjs';
import wasmUrl from '../../../build/wasm/core/fennel_core.wasm?url';
import type { CoreModule } from './core';

export function loadCoreInBrowser(): Promise<CoreModule> {
  return createCoreModule({ locateFile: () => wasmUrl }) as Promise<CoreModule>;
}
