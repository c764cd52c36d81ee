// The worker's side of the protocol: one engine, created by the first request, serving
// every later one. Runs inside the worker, or in-process where there are no workers.

import { createInstance, type LayoutInstance, type LayoutModule } from './module';
import type { Call } from './protocol';

export class LayoutService {
  private instance: LayoutInstance | null = null;

  constructor(private readonly loadModule: () => Promise<LayoutModule>) {}

  /**
   * The reply's value; a PDF's bytes come back as an ArrayBuffer the caller may transfer.
   * A layout, pagination or PDF may instead answer the fonts it needs first (FontsWanted).
   * `onProgress` is told each page a PDF lays out.
   */
  async handle(call: Call, onProgress?: (page: number) => void): Promise<unknown> {
    if (call.op === 'create') {
      this.instance?.destroy();
      this.instance = createInstance(await this.loadModule(), call.fonts);
      return null;
    }
    const instance = this.instance;
    if (instance === null) throw new Error('layout: the engine was not created');
    switch (call.op) {
      case 'layout':
        return instance.layout(call.elements, call.options);
      case 'paginate':
        return instance.paginate(call.elements, call.options);
      case 'pdf':
        return instance.pdf(call.elements, call.options, onProgress);
      case 'missingScripts':
        return instance.missingScripts();
      case 'addFonts':
        for (const { name, bytes } of call.fonts) instance.addFont(name, bytes);
        return null;
    }
  }
}
