// The worker's side of the protocol: one engine, created by the first request, serving
// every later one. Runs inside the worker, or in-process where there are no workers.

import { createInstance, type LayoutInstance, type LayoutModule } from './module';
import type { Call } from './protocol';
import type { LayoutElement } from './types';
import { listReceiver } from '../listDelta';

export class LayoutService {
  private instance: LayoutInstance | null = null;
  /** The elements of the last call, which the next one's changes apply to. */
  private readonly elements = listReceiver<LayoutElement>();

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
        return instance.layout(this.elements.apply(call.elements), call.options);
      case 'paginate':
        return instance.paginate(this.elements.apply(call.elements), call.options);
      case 'lockPages':
        return instance.lockPages(this.elements.apply(call.elements), call.options);
      case 'pdf':
        return instance.pdf(this.elements.apply(call.elements), call.options, onProgress);
      case 'missingScripts':
        return instance.missingScripts();
      case 'addFonts':
        for (const { name, bytes } of call.fonts) instance.addFont(name, bytes);
        return null;
    }
  }
}
