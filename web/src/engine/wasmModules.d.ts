// The Emscripten module factories that wasm/CMakeLists.txt builds into build/wasm/<module>/.
declare module '*/fennel_core.mjs' {
  export interface ModuleOptions {
    locateFile?: (path: string, prefix: string) => string;
    wasmBinary?: ArrayBuffer | Uint8Array;
  }
  export default function createModule(options?: ModuleOptions): Promise<unknown>;
}
