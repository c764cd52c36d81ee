// The Emscripten factory of the layout module, built by wasm/layout_module.cmake.
declare module '*/fennel_layout.mjs' {
  export interface ModuleOptions {
    locateFile?: (path: string, prefix: string) => string;
    wasmBinary?: ArrayBuffer | Uint8Array;
  }
  export default function createModule(options?: ModuleOptions): Promise<unknown>;
}
