// The Emscripten factory of the spelling module, built by wasm/spelling_module.cmake.
declare module '*/fennel_spelling.mjs' {
  export interface ModuleOptions {
    locateFile?: (path: string, prefix: string) => string;
    wasmBinary?: ArrayBuffer | Uint8Array;
  }
  export default function createModule(options?: ModuleOptions): Promise<unknown>;
}
