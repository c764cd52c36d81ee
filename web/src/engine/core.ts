// The call boundary of the core module: one exported function that takes an operation
// name and its named arguments as text and answers JSON text in a buffer it allocated.
// Strings cross as NUL-terminated UTF-8; JSON text never holds a raw NUL.

/** The part of the Emscripten module instance this boundary uses. */
export interface CoreModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  _fennel_core_call(op: number, args: number): number;
}

export type CoreCall = (op: string, args: Record<string, unknown>) => unknown;

interface Reply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// JSON.stringify writes a lone surrogate (half of a split emoji, say) as an escape that
// strict JSON readers refuse; it becomes U+FFFD, as TextEncoder would make it. Only an
// even run of backslashes may stand before the escape: after an odd one, "\\ud800"
// is an escaped backslash followed by plain text.
const loneSurrogate = /(?<!\\)((?:\\\\)*)\\ud[89a-f][0-9a-f]{2}/g;

// Each argument is a line with its name and a line with its value as JSON text; the
// module hands each value to its reader as it stands. JSON.stringify never writes a raw
// line feed, and a value it cannot write (undefined) leaves its argument out.
function argumentsText(args: Record<string, unknown>): string {
  let text = '';
  for (const [name, value] of Object.entries(args)) {
    const json = JSON.stringify(value) as string | undefined;
    if (json !== undefined) text += `${name}\n${json}\n`;
  }
  return text.replace(loneSurrogate, '$1\\ufffd');
}

export function bindCore(module: CoreModule): CoreCall {
  const put = (text: string): number => {
    const bytes = encoder.encode(text);
    const pointer = module._malloc(bytes.length + 1);
    // HEAPU8 is re-read after every allocation: growing memory replaces the view.
    module.HEAPU8.set(bytes, pointer);
    module.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  };
  return (op, args) => {
    const opPointer = put(op);
    const argsPointer = put(argumentsText(args));
    const replyPointer = module._fennel_core_call(opPointer, argsPointer);
    module._free(opPointer);
    module._free(argsPointer);
    const heap = module.HEAPU8;
    const end = heap.indexOf(0, replyPointer);
    const text = decoder.decode(heap.subarray(replyPointer, end));
    module._free(replyPointer);
    const reply = JSON.parse(text) as Reply;
    if (!reply.ok) throw new Error(`engine: ${op}: ${reply.error ?? 'failed'}`);
    return reply.value;
  };
}
