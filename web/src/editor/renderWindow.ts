/**
 * The render window: in a long script only the blocks near what the writer sees — and the
 * ones holding the selection — take part in layout; the others are left out of it
 * (`display: none`) and replaced by the room they took when last laid out, so the page keeps
 * its height and the scroll bar stays true.
 *
 * A block left out carries an attribute of its own, which one fixed rule hides, and the room
 * is a margin on the first and last blocks laid out. Rules that picked blocks by their place
 * among the page's children would be matched again on every block whenever an element is
 * added or removed — a restyle of the whole script for each Enter or join.
 *
 * Every change of the caret makes the browser lay out the whole editable page and recompute
 * its text for the input method, so without this a keystroke costs time in proportion to the
 * length of the script. The blocks stay in the document and in the DOM; only their boxes go.
 *
 * The window is one run of blocks [from, to). It is chosen from the scroll position (a screen
 * and a half above and below the visible area) and always widened to the selection's blocks
 * before the editor draws a new selection, so the caret is never put into a block without a
 * box. Blocks are measured just before they leave the window; a block changed while outside
 * it is estimated until it is drawn again, and the browser's scroll anchoring absorbs the
 * difference then.
 */
import type { Node as PmNode } from 'prosemirror-model';
import type { EditorState } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import { isDualColumn } from './dualPlugin';

/** Scripts shorter than this are laid out whole. */
export const kWindowMinBlocks = 400;
/** On a block left out of layout. */
export const kOutAttribute = 'data-out';
/** On the first and the last block laid out, which stand on the room of the ones left out. */
const kFirstAttribute = 'data-window-first';
const kLastAttribute = 'data-window-last';

/** The attributes the window puts on blocks, which the editor's own reading of the page ignores. */
export function isWindowAttribute(name: string | null): boolean {
  return name === kOutAttribute || name === kFirstAttribute || name === kLastAttribute;
}
/** How far beyond the visible area blocks are laid out when the window moves, in heights of that area. */
const kMarginScreens = 1.5;
/**
 * How far beyond the visible area the window must still reach for it to stay where it is.
 * Every move rewrites the rules and restyles the whole page, so the small scrolls of typing
 * (a line wrapping, the caret kept in view) leave it alone.
 */
const kKeepScreens = 0.5;
/**
 * How far beyond the visible area the window may reach before a scroll fits it again. A window
 * fitted by a scroll reaches this far only after scrolling further than `kKeepScreens` allows.
 */
const kLoosestScreens = kMarginScreens * 2;
/** Blocks kept on either side of the selection when it jumps outside the window. */
const kJumpBlocks = 60;

interface Extent {
  /** From the previous block's bottom to this block's bottom. */
  advance: number;
  /** From the previous block's bottom to this block's top (its collapsed top margin). */
  gap: number;
}

type Range = readonly [number, number];

let windows = 0;

export class RenderWindow {
  private readonly extents = new WeakMap<PmNode, Extent>();
  /** The room of the blocks left out: rewritten only when that room changes. */
  private readonly style: HTMLStyleElement;
  /** The one rule that leaves the marked blocks out. */
  private readonly hide: HTMLStyleElement;
  private readonly scope: string;
  private range: Range | null = null;
  /** The blocks carrying the first and last marks, and whether the marks follow `range`. */
  private first: Element | null = null;
  private last: Element | null = null;
  private marked = true;
  private measured = false;
  /** Blocks whose height changed without a change of their text wait to be measured again. */
  private forgotten = false;
  /** Blocks left out whose room above changes: their extent and the margin it was measured with. */
  private shifted: { index: number; node: PmNode; extent: Extent; margin: number }[] = [];
  private frame = 0;
  private width = 0;
  /** The script's line height, once read. */
  private line: number | null = null;
  private readonly resize: ResizeObserver | null;
  private readonly look: MutationObserver | null;

  /**
   * `moved` is told after the window changed on its own (a scroll, a resize, a change of look,
   * a redraw that left the page out of step), for what is drawn only inside it to follow.
   */
  constructor(
    private readonly view: EditorView,
    private readonly host: HTMLElement,
    private readonly moved: () => void = () => {},
  ) {
    this.scope = `render-window-${++windows}`;
    view.dom.setAttribute('data-render-window', this.scope);
    this.style = document.createElement('style');
    this.hide = document.createElement('style');
    this.hide.textContent = `[data-render-window='${this.scope}'] > [${kOutAttribute}] { display: none !important; }`;
    document.head.append(this.style, this.hide);
    host.addEventListener('scroll', this.schedule, { passive: true });
    this.resize =
      typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => this.resized());
    this.resize?.observe(view.dom);
    // Themes, modes and sizes are attributes of the page root; any of them may change the
    // script's line heights without changing its width.
    this.look =
      typeof MutationObserver === 'undefined'
        ? null
        : new MutationObserver((records) => {
            const changed = records.some(
              (r) => r.oldValue !== (r.target as Element).getAttribute(r.attributeName!),
            );
            if (changed) this.remeasure();
          });
    this.look?.observe(document.documentElement, { attributes: true, attributeOldValue: true });
    void document.fonts?.ready.then(() => this.remeasure());
    this.schedule();
  }

  /** Blocks currently laid out, or null when all are. */
  shown(): Range | null {
    return this.range;
  }

  /**
   * Called with the state about to be drawn: widens the window to the selection's blocks
   * and carries it across inserted or removed blocks, so the editor never draws a caret
   * into a block without a box.
   */
  prepare(
    previous: EditorState,
    next: EditorState,
    mapping: (pos: number) => number,
    back: (pos: number) => number,
  ): void {
    if (!this.range) return;
    if (next.doc.childCount < kWindowMinBlocks) return this.apply(next.doc, null, false);
    let [from, to] = this.range;
    if (previous.doc !== next.doc && previous.doc.childCount !== next.doc.childCount) {
      [from, to] = carry(previous.doc, next.doc, [from, to], mapping);
    }
    const { anchor, head } = next.selection;
    const a = blockIndex(next.doc, anchor);
    const h = blockIndex(next.doc, head);
    const low = Math.min(a, h);
    const high = Math.max(a, h) + 1;
    if (high <= from - kJumpBlocks || low >= to + kJumpBlocks) {
      // A jump far from what is laid out (the outline, a search): the view is about to
      // follow the selection, so the window moves there instead of stretching across.
      from = low - kJumpBlocks;
      to = high + kJumpBlocks;
    } else {
      from = Math.min(from, low);
      to = Math.max(to, high);
    }
    this.apply(next.doc, this.whole(next, [from, to]), false);
    // The page still shows the previous state: the blocks that will hold the selection are
    // laid out now, where they stand in it, and the rest follows once the new state is drawn.
    const same = previous.doc === next.doc;
    const start = blockStart(next.doc, low);
    const end = blockStart(next.doc, high);
    const before = (pos: number) => blockIndex(previous.doc, same ? pos : back(pos));
    const dom = this.view.dom.children;
    const last = Math.min(before(Math.max(start, end - 1)) + 1, dom.length);
    for (let i = before(start); i < last; i++) dom[i]!.removeAttribute(kOutAttribute);
  }

  /**
   * After the editor drew a state: blocks it added or drew again carry no marks, and the
   * marks follow the window (a page out of step with the document is laid out whole).
   */
  drawn(docChanged: boolean): void {
    if (this.range && this.view.dom.children.length !== this.view.state.doc.childCount) {
      this.apply(this.view.state.doc, null);
    } else if (docChanged || !this.marked) {
      this.mark();
    }
    if (this.shifted.length > 0) this.shift();
    if ((docChanged || this.forgotten) && this.range && this.measured) this.measureArrivals();
    this.forgotten = false;
    // A script that grew past the length laid out whole (a long one being opened) gets its
    // window once the new blocks have been laid out.
    if (!this.range && docChanged && this.view.state.doc.childCount >= kWindowMinBlocks) {
      this.schedule();
    }
  }

  /**
   * The blocks at these indexes are about to be drawn at another height with the same text (a
   * page mark came or went): their room is measured again once they are drawn.
   */
  forget(blocks: Iterable<number>): void {
    const doc = this.view.state.doc;
    const dom = this.view.dom.children;
    const inStep = dom.length === doc.childCount;
    for (const i of blocks) {
      if (i < 0 || i >= doc.childCount) continue;
      const node = doc.child(i);
      const extent = this.extents.get(node);
      this.extents.delete(node);
      // A block left out keeps its lines; only the room above it changes, which its style
      // tells without laying it out. The first page marks of a long script touch a block on
      // every page, and laying all of those out again would take a long task of its own.
      const block = inStep ? dom[i] : undefined;
      if (extent && block?.hasAttribute(kOutAttribute)) {
        const margin = plainMargin(block, dom[i - 1] ?? null, extent);
        if (margin !== null) this.shifted.push({ index: i, node, extent, margin });
      }
    }
    this.forgotten = true;
  }

  /** The blocks whose room above changed while left out take the room their style now gives. */
  private shift(): void {
    const doc = this.view.state.doc;
    const dom = this.view.dom.children;
    for (const { index, node, extent, margin } of this.shifted) {
      const block = dom[index];
      if (index >= doc.childCount || doc.child(index) !== node || !block) continue;
      const now = parseFloat(getComputedStyle(block).marginTop);
      if (!Number.isFinite(now)) continue;
      this.extents.set(node, { advance: extent.advance - margin + now, gap: now });
    }
    this.shifted = [];
    // The room of the blocks left out follows theirs.
    if (this.range) {
      const room = this.rules(doc, this.range);
      if (this.style.textContent !== room) this.style.textContent = room;
    }
  }

  destroy(): void {
    cancelAnimationFrame(this.frame);
    this.host.removeEventListener('scroll', this.schedule);
    this.resize?.disconnect();
    this.look?.disconnect();
    this.style.remove();
    this.hide.remove();
    this.view.dom.removeAttribute('data-render-window');
  }

  private readonly schedule = () => {
    cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => this.follow());
  };

  /** Fits the window to the scroll position. */
  private follow(): void {
    const doc = this.view.state.doc;
    if (doc.childCount < kWindowMinBlocks || !this.view.dom.isConnected) {
      return this.apply(doc, null);
    }
    if (!this.measured) {
      if (this.range) {
        // Everything is laid out again first and measured on the next frame.
        this.apply(doc, null);
        return this.schedule();
      }
      if (!this.measure(doc, [0, doc.childCount])) return;
      this.measured = true;
    } else if (this.range) {
      this.measure(doc, this.range);
    }
    const current = this.range;
    if (current) {
      const [from, to] = this.around(doc, kKeepScreens);
      if (current[0] <= from && to <= current[1]) {
        // A window stretched by a jump or a long selection costs every keystroke its extra
        // blocks, so the first scroll after it brings it back to the margins.
        const [outerFrom, outerTo] = this.around(doc, kLoosestScreens);
        if (outerFrom <= current[0] && current[1] <= outerTo) return;
      }
    }
    this.apply(doc, this.whole(this.view.state, this.around(doc, kMarginScreens)));
  }

  /** The blocks within `screens` heights of the visible area, and the selection's blocks. */
  private around(doc: PmNode, screens: number): Range {
    const top = this.contentTop();
    const box = this.host.getBoundingClientRect();
    const margin = box.height * screens;
    const viewTop = box.top - top - margin;
    const viewBottom = box.bottom - top + margin;
    let bottom = 0;
    let i = 0;
    for (; i < doc.childCount; i++) {
      const extent = this.extentOf(doc.child(i));
      if (bottom + extent.advance >= viewTop) break;
      bottom += extent.advance;
    }
    const from = i;
    for (; i < doc.childCount; i++) {
      const extent = this.extentOf(doc.child(i));
      if (bottom + extent.gap > viewBottom) break;
      bottom += extent.advance;
    }
    const { anchor, head } = this.view.state.selection;
    const a = blockIndex(doc, anchor);
    const h = blockIndex(doc, head);
    return [Math.min(from, a, h), Math.max(i, from + 1, a + 1, h + 1)];
  }

  /** Clamps the run and keeps dual dialogue columns whole, since they are laid out as one. */
  private whole(state: EditorState, [from, to]: Range): Range | null {
    const { doc } = state;
    from = Math.max(0, from);
    to = Math.min(doc.childCount, to);
    while (from > 0 && isDualColumn(state, from)) from--;
    while (to < doc.childCount && isDualColumn(state, to)) to++;
    return from === 0 && to === doc.childCount ? null : [from, to];
  }

  /**
   * Lays out the blocks of `doc` in `range` (all when null). `doc` may be about to be drawn,
   * and then what is drawn only inside the window follows without being told.
   */
  private apply(doc: PmNode, range: Range | null, onItsOwn = true): void {
    const same =
      range === this.range ||
      (range && this.range && range[0] === this.range[0] && range[1] === this.range[1]);
    if (same) return;
    // Blocks about to leave the layout are measured while they still have boxes.
    if (this.range && this.measured) this.measure(this.view.state.doc, this.range);
    this.range = range;
    const rules = range ? this.rules(doc, range) : '';
    if (this.style.textContent !== rules) this.style.textContent = rules;
    this.marked = false;
    // Otherwise `doc` is about to be drawn, and the marks follow once it is.
    if (onItsOwn) {
      this.mark();
      this.moved();
    }
  }

  /** Marks the page's blocks as `range` has them, touching only those that change. */
  private mark(): void {
    const dom = this.view.dom.children;
    const range = this.range;
    const [from, to] = range ?? [0, dom.length];
    for (let i = 0; i < dom.length; i++) {
      const out = i < from || i >= to;
      const block = dom[i]!;
      if (block.hasAttribute(kOutAttribute) !== out) block.toggleAttribute(kOutAttribute, out);
    }
    const first = range && from > 0 ? (dom[from] ?? null) : null;
    const last = range && to < dom.length ? (dom[to - 1] ?? null) : null;
    if (this.first !== first) this.first?.removeAttribute(kFirstAttribute);
    if (this.last !== last) this.last?.removeAttribute(kLastAttribute);
    if (first && !first.hasAttribute(kFirstAttribute)) first.setAttribute(kFirstAttribute, '');
    if (last && !last.hasAttribute(kLastAttribute)) last.setAttribute(kLastAttribute, '');
    this.first = first;
    this.last = last;
    this.marked = true;
  }

  /** The room of the blocks left out, above and below the window. */
  private rules(doc: PmNode, [from, to]: Range): string {
    let above = 0;
    for (let i = 0; i < from; i++) above += this.extentOf(doc.child(i)).advance;
    above += this.extentOf(doc.child(from)).gap;
    let below = 0;
    for (let i = to; i < doc.childCount; i++) below += this.extentOf(doc.child(i)).advance;
    const root = `[data-render-window='${this.scope}']`;
    const rules: string[] = [];
    if (from > 0) {
      rules.push(`${root} > [${kFirstAttribute}] { margin-top: ${px(above)} !important; }`);
    }
    if (to < doc.childCount) {
      rules.push(`${root} > [${kLastAttribute}] { margin-bottom: ${px(below)} !important; }`);
    }
    return rules.join('\n');
  }

  /**
   * Blocks that arrived or changed outside the window — the slices of a script being opened,
   * a replacement far from the caret — are laid out once to take their own room, then left out
   * again. Only they are laid out, with the block before each run to measure from; the room
   * rules are lifted meanwhile so that no margin of the window's edge counts as theirs.
   */
  private measureArrivals(): void {
    const doc = this.view.state.doc;
    const [from, to] = this.range!;
    const runs: Range[] = [];
    let start = -1;
    for (let i = 0; i <= doc.childCount; i++) {
      const arrived =
        i < doc.childCount && (i < from || i >= to) && !this.extents.has(doc.child(i));
      if (arrived && start < 0) start = i;
      if (!arrived && start >= 0) {
        runs.push([Math.max(0, start - 1), i]);
        start = -1;
      }
    }
    if (runs.length === 0) return;
    const dom = this.view.dom.children;
    const rules = this.style.textContent;
    this.style.textContent = '';
    for (const [a, b] of runs) for (let i = a; i < b; i++) dom[i]!.removeAttribute(kOutAttribute);
    for (const run of runs) this.measure(doc, run);
    this.mark();
    const room = this.rules(doc, this.range!);
    this.style.textContent = room === rules ? rules : room;
  }

  /** Records the extents of the laid-out blocks in [from, to); false when nothing is laid out. */
  private measure(doc: PmNode, [from, to]: Range): boolean {
    const dom = this.view.dom.children;
    if (dom.length !== doc.childCount) return false;
    const top = this.contentTop();
    let previousBottom: number | null = from === 0 ? 0 : null;
    for (let i = from; i < to; i++) {
      const box = (dom[i] as HTMLElement).getBoundingClientRect();
      if (box.height === 0 && box.width === 0) return false;
      const blockTop = box.top - top;
      const blockBottom = box.bottom - top;
      // The first laid-out block after hidden ones stands on room this window made for it;
      // its own extent is the one recorded when its predecessor was laid out.
      if (previousBottom !== null) {
        this.extents.set(doc.child(i), {
          advance: blockBottom - previousBottom,
          gap: blockTop - previousBottom,
        });
      }
      previousBottom = blockBottom;
    }
    return true;
  }

  private extentOf(node: PmNode): Extent {
    let extent = this.extents.get(node);
    if (!extent) {
      // Not laid out since it last changed: a line of text per sixty characters, with the
      // usual gap above. The real height replaces this once the block is drawn again.
      const line = this.lineHeight();
      extent = {
        gap: line,
        advance: line * (1 + Math.max(1, Math.ceil(node.textContent.length / 60))),
      };
    }
    return extent;
  }

  /**
   * Read once until the look or the size changes: the estimate of every block not measured
   * yet asks for it, and a change that brings many (a paste, an undo) would otherwise read the
   * page's style once per block.
   */
  private lineHeight(): number {
    if (this.line === null) {
      const value = parseFloat(getComputedStyle(this.view.dom).lineHeight);
      if (!Number.isFinite(value)) return 24;
      this.line = value;
    }
    return this.line;
  }

  /** Where block content starts, in viewport coordinates. */
  private contentTop(): number {
    const root = this.view.dom;
    const padding = parseFloat(getComputedStyle(root).paddingTop) || 0;
    return root.getBoundingClientRect().top + root.clientTop + padding;
  }

  private resized(): void {
    const width = this.view.dom.getBoundingClientRect().width;
    if (width === this.width) return;
    this.width = width;
    this.remeasure();
  }

  /** Line breaks changed everywhere: lay everything out once and measure it again. */
  private remeasure(): void {
    this.measured = false;
    this.line = null;
    this.schedule();
  }
}

/**
 * The top margin of a block left out when its measured gap is that margin alone (not
 * collapsed with the block above, nor beside a float); null when the gap holds more.
 */
function plainMargin(block: Element, above: Element | null, extent: Extent): number | null {
  const style = getComputedStyle(block);
  if (style.float !== 'none') return null;
  if (above && parseFloat(getComputedStyle(above).marginBottom) !== 0) return null;
  const margin = parseFloat(style.marginTop);
  return Number.isFinite(margin) && Math.abs(margin - extent.gap) < 0.5 ? margin : null;
}

function px(value: number): string {
  return `${Math.max(0, Math.round(value * 100) / 100)}px`;
}

/** The index of the top-level block holding a position. */
export function blockIndex(doc: PmNode, pos: number): number {
  const $pos = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  return Math.min($pos.index(0), doc.childCount - 1);
}

/** The position at which the top-level block `index` starts (the end of the last for `childCount`). */
export function blockStart(doc: PmNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
}

/** Carries a run of blocks across a change that inserted or removed blocks. */
function carry(
  before: PmNode,
  after: PmNode,
  [from, to]: Range,
  mapping: (pos: number) => number,
): [number, number] {
  const start = blockStart(before, from);
  const end = blockStart(before, to);
  return [blockIndex(after, mapping(start)), blockIndex(after, mapping(end) - 1) + 1];
}
