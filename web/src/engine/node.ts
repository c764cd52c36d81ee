// Loading the core module under Node (tests): the loader's own fetch by path fails
// there, so the bytes are handed in.

import createCoreModule from '../../../build/wasm/core/fennel_core.mjs';
import type { CoreModule } from './core';

export function loadCoreFromBytes(wasmBinary: Uint8Array): Promise<CoreModule> {
  return createCoreModule({ wasmBinary }) as Promise<CoreModule>;
}
