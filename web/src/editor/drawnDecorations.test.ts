import { Schema } from 'prosemirror-model';
import { EditorState, type Plugin } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import { describe, expect, it } from 'vitest';
import { drawnDecorations, type BlockRange } from './drawnDecorations';

const schema = new Schema({
  nodes: { doc: { content: 'p+' }, p: { content: 'text*' }, text: {} },
});

/** Ten blocks "block 0" … "block 9", each with a highlight on its first word. */
function setUp() {
  const doc = schema.node(
    'doc',
    null,
    Array.from({ length: 10 }, (_, i) => schema.node('p', null, [schema.text(`block ${i}`)])),
  );
  const starts: number[] = [];
  doc.forEach((_node, offset) => starts.push(offset));
  const highlights = DecorationSet.create(
    doc,
    starts.map((start) => Decoration.inline(start + 1, start + 6, { class: 'hit' })),
  );
  const widgets = DecorationSet.create(doc, [
    Decoration.widget(starts[7]! + 1, () => document.createElement('i')),
  ]);
  let range: BlockRange = null;
  const plugin = drawnDecorations([() => highlights, () => undefined, () => widgets], () => range);
  const state = EditorState.create({ doc, plugins: [plugin] });
  const drawn = () => (plugin as Plugin).props.decorations!.call(plugin, state) as DecorationSet;
  const blocksOf = (set: DecorationSet) =>
    set.find().map((d) => starts.filter((start) => start < d.from).length - 1);
  return { drawn, blocksOf, setRange: (r: BlockRange) => (range = r) };
}

describe('drawn decorations', () => {
  it.each<[BlockRange, number[]]>([
    [null, [0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9]],
    [
      [3, 5],
      [3, 4],
    ],
    [
      [6, 10],
      [6, 7, 7, 8, 9],
    ],
    [[0, 1], [0]],
  ])(
    'over the blocks %j draw every source’s decorations there and none elsewhere',
    (range, blocks) => {
      const { drawn, blocksOf, setRange } = setUp();
      setRange(range);
      expect(blocksOf(drawn()).sort((a, b) => a - b)).toEqual(blocks);
    },
  );

  it('are built again only when a source or the window changes', () => {
    const { drawn, setRange } = setUp();
    setRange([2, 4]);
    const first = drawn();
    expect(drawn()).toBe(first);
    setRange([2, 5]);
    expect(drawn()).not.toBe(first);
  });
});
