/**
 * The editor document: a flat, never-empty run of element blocks, one block kind per element
 * type, plain text only, each carrying `lang`, `dual`, `id`, a heading's written `number` and the
 * revision marks (`revision`, `deletedBefore`: set ids). Also the conversions between
 * that document and element lists, and the block HTML the editor renders and copies.
 */
import { Schema, type Node as PmNode, type NodeSpec } from 'prosemirror-model';
import { ELEMENT_TYPES, UPPER_TYPES, type Element, type ElementType } from '../engine/types';
import { changedBlocks } from './changedBlocks';

export interface ElementAttrs {
  lang: string | null;
  dual: boolean;
  id: string | null;
  number: string | null;
  revision: number | null;
  deletedBefore: number | null;
}

const isSetId = (value: unknown): value is number =>
  typeof value === 'number' && Number.isInteger(value) && value >= 1;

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
      revision: { default: null },
      deletedBefore: { default: null },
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
          revision: null,
          deletedBefore: null,
        }),
      },
    ],
  };
}

/** The capitals rule is the engine's table, which the page has without loading the module. */
export function buildSchema(): Schema {
  // The document keeps the one revision mark that has no element to stand on: the set whose
  // revision deleted the script's last elements. Being the document's, undo takes it back.
  const nodes: Record<string, NodeSpec> = {
    doc: { content: 'element+', attrs: { deletedAtEnd: { default: null } } },
  };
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
  const { lang, dual, id, number, revision, deletedBefore } = node.attrs as ElementAttrs;
  const element: Element = {
    type: node.type.name as ElementType,
    text: node.textContent,
    lang: typeof lang === 'string' ? lang : null,
  };
  if (dual === true) element.dual = true;
  if (typeof id === 'string' && id !== '') element.id = id;
  if (typeof number === 'string' && number !== '') element.number = number;
  if (isSetId(revision)) element.revision = revision;
  if (isSetId(deletedBefore)) element.deletedBefore = deletedBefore;
  return element;
}

export function nodeOfElement(schema: Schema, element: Element): PmNode {
  const attrs: ElementAttrs = {
    lang: element.lang ?? null,
    dual: element.dual === true,
    id: element.id ?? null,
    number: element.number ?? null,
    revision: isSetId(element.revision) ? element.revision : null,
    deletedBefore: isSetId(element.deletedBefore) ? element.deletedBefore : null,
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
 * The element list of `doc` after a change from `previous`, whose list is `list`: only the run
 * of blocks the change replaced is converted, the elements on either side are carried over,
 * and an unchanged document keeps its list.
 */
export function elementsAfter(
  previous: PmNode,
  list: readonly Element[],
  doc: PmNode,
  cache: WeakMap<PmNode, Element>,
): Element[] {
  if (previous === doc && list.length === doc.childCount) return list as Element[];
  if (list.length !== previous.childCount) return elementsFromDoc(doc, cache);
  const { from, oldTo, to } = changedBlocks(previous, doc);
  if (from === oldTo && from === to) return list as Element[];
  const made: Element[] = [];
  for (let i = from; i < to; i++) {
    const node = doc.child(i);
    if (!isElementNode(node)) return elementsFromDoc(doc, cache);
    made.push(cachedElement(node, cache));
  }
  if (oldTo - from === made.length) {
    const next = list.slice();
    for (let i = 0; i < made.length; i++) next[from + i] = made[i]!;
    return next;
  }
  return [...list.slice(0, from), ...made, ...list.slice(oldTo)];
}
