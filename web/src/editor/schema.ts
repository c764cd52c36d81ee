/**
 * The editor document: a flat, never-empty run of element blocks, one block kind per element
 * type, plain text only, each carrying `lang`, `dual`, `id` and a heading's written `number`. Also the conversions between
 * that document and element lists, and the block HTML the editor renders and copies.
 */
import { Schema, type Node as PmNode, type NodeSpec } from 'prosemirror-model';
import { ELEMENT_TYPES, UPPER_TYPES, type Element, type ElementType } from '../engine/types';

export interface ElementAttrs {
  lang: string | null;
  dual: boolean;
  id: string | null;
  number: string | null;
}

function elementSpec(type: ElementType, upper: boolean): NodeSpec {
  return {
    group: 'element',
    content: 'text*',
    marks: '',
    defining: true,
    attrs: {
      lang: { default: null },
      dual: { default: false },
      id: { default: null },
      number: { default: null },
    },
    toDOM(node) {
      const attrs: Record<string, string> = {
        'data-element': type,
        class: `el el-${type}${upper ? ' el-upper' : ''}`,
      };
      if (typeof node.attrs.lang === 'string' && node.attrs.lang !== '') {
        attrs.lang = node.attrs.lang;
      }
      if (node.attrs.dual === true) attrs['data-dual'] = '';
      return ['div', attrs, 0];
    },
    parseDOM: [
      {
        tag: `div[data-element="${type}"]`,
        getAttrs: (dom: HTMLElement) => ({
          lang: dom.getAttribute('lang') || null,
          dual: dom.hasAttribute('data-dual'),
          id: null,
          number: null,
        }),
      },
    ],
  };
}

/** The capitals rule is the engine's table, which the page has without loading the module. */
export function buildSchema(): Schema {
  const nodes: Record<string, NodeSpec> = { doc: { content: 'element+' } };
  for (const type of ELEMENT_TYPES) nodes[type] = elementSpec(type, UPPER_TYPES.includes(type));
  nodes.text = { group: 'inline' };
  return new Schema({ nodes, marks: {} });
}

let built: Schema | null = null;

/** The one schema every element editor shares (documents of different schemas never mix). */
export function editorSchema(): Schema {
  built ??= buildSchema();
  return built;
}

export function isElementNode(node: PmNode): boolean {
  return (ELEMENT_TYPES as readonly string[]).includes(node.type.name);
}

export function elementOfNode(node: PmNode): Element {
  const { lang, dual, id, number } = node.attrs as ElementAttrs;
  const element: Element = {
    type: node.type.name as ElementType,
    text: node.textContent,
    lang: typeof lang === 'string' ? lang : null,
  };
  if (dual === true) element.dual = true;
  if (typeof id === 'string' && id !== '') element.id = id;
  if (typeof number === 'string' && number !== '') element.number = number;
  return element;
}

export function nodeOfElement(schema: Schema, element: Element): PmNode {
  const attrs: ElementAttrs = {
    lang: element.lang ?? null,
    dual: element.dual === true,
    id: element.id ?? null,
    number: element.number ?? null,
  };
  return schema.nodes[element.type]!.create(
    attrs,
    element.text === '' ? undefined : schema.text(element.text),
  );
}

export function docFromElements(schema: Schema, elements: readonly Element[]): PmNode {
  const blocks = elements.map((element) => nodeOfElement(schema, element));
  if (blocks.length === 0) blocks.push(schema.nodes.scene_heading!.create());
  return schema.nodes.doc!.create(null, blocks);
}

/**
 * The element made from each block node. Nodes never change, so every editor and plug-in
 * shares one cache, and the lists they make of the same document hold the same records.
 */
export const elementCache = new WeakMap<PmNode, Element>();

export function cachedElement(node: PmNode, cache?: WeakMap<PmNode, Element>): Element {
  let element = cache?.get(node);
  if (element === undefined) {
    element = elementOfNode(node);
    cache?.set(node, element);
  }
  return element;
}

/**
 * The element list of a document. `cache` maps block nodes to the elements made from them;
 * blocks are immutable and shared between successive documents, so after an edit only the
 * touched blocks are converted again.
 */
export function elementsFromDoc(doc: PmNode, cache?: WeakMap<PmNode, Element>): Element[] {
  const elements: Element[] = [];
  doc.forEach((node) => {
    if (isElementNode(node)) elements.push(cachedElement(node, cache));
  });
  return elements;
}

/**
 * The element list of `doc` after a change from `previous`, whose list is `list`: when the
 * change kept the number of blocks, only the blocks that are not the very same node are looked
 * at, and an unchanged document keeps its list.
 */
export function elementsAfter(
  previous: PmNode,
  list: readonly Element[],
  doc: PmNode,
  cache: WeakMap<PmNode, Element>,
): Element[] {
  const count = doc.childCount;
  if (previous.childCount !== count || list.length !== count) return elementsFromDoc(doc, cache);
  let next: Element[] | null = null;
  for (let i = 0; i < count; i++) {
    const node = doc.child(i);
    if (node === previous.child(i)) continue;
    if (!isElementNode(node)) return elementsFromDoc(doc, cache);
    next ??= list.slice();
    next[i] = cachedElement(node, cache);
  }
  return next ?? (list as Element[]);
}
