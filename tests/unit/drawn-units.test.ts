// The units a large document is drawn by: top-level blocks, and the items of a list or quote
// too long to be drawn whole.
import { describe, expect, it } from 'vitest';
import { SPLIT_SIZE, isSplit, isSplitRank, readUnits, unitAt, unitRange, unitSizes, unitsOf } from '../../src/util/drawn-units';
import type { Editor } from '@tiptap/core';
import { read } from './editor-fixture';

const item = (i: number) => `point ${i} ${'du texte '.repeat(10)}`;
const items = (count: number, marker = '-') => Array.from({ length: count }, (_, i) => `${marker} ${item(i)}`).join('\n');

// A paragraph, a list of 100 long items (split), a short list (whole), a long quote of
// paragraphs (split), a paragraph.
const TEXT = [
  'début',
  items(100),
  '1. un\n2. deux',
  Array.from({ length: 80 }, (_, i) => `> ligne ${i} ${'de citation '.repeat(8)}`).join('\n>\n'),
  'fin',
].join('\n\n');

describe('drawn units', () => {
  const { doc } = read(TEXT).state;
  const units = unitsOf(doc);
  const startOf = (rank: number) => {
    let pos = 0;
    for (let i = 0; i < rank; i++) pos += doc.child(i).nodeSize;
    return pos;
  };
  const list = doc.child(1);
  const quote = doc.child(3);

  it('splits only the lists and quotes longer than the drawn text', () => {
    expect([0, 1, 2, 3, 4].map((r) => isSplit(doc.child(r)))).toEqual([false, true, false, true, false]);
    expect(list.nodeSize).toBeGreaterThan(SPLIT_SIZE);
    expect(units.count).toBe(1 + list.childCount + 1 + quote.childCount + 1);
    expect([...units.firsts]).toEqual([0, 1, 1 + list.childCount, 2 + list.childCount, 2 + list.childCount + quote.childCount, units.count]);
    expect([0, 1, 2, 3, 4].map((r) => isSplitRank(units, r))).toEqual([false, true, false, true, false]);
    // Each unit's node is where its start says.
    for (let u = 0; u < units.count; u++) expect(doc.nodeAt(units.starts[u])).toBe(units.nodes[u]);
    expect(unitSizes(doc)(1)).toBe(list.child(0).nodeSize);
  });

  it.each([
    ['inside the first paragraph', () => 2, 0],
    ['at the list’s opening', () => startOf(1), 1],
    ['inside its first item', () => startOf(1) + 3, 1],
    ['inside its tenth item', () => units.starts[10] + 3, 10],
    ['between two of its items', () => units.starts[10], 10],
    ['at the end of its last item', () => startOf(2) - 2, list.childCount],
    ['inside the short list, drawn whole', () => startOf(2) + 4, list.childCount + 1],
    ['inside the quote’s third paragraph', () => units.starts[units.firsts[3] + 2] + 2, units.firsts[3] + 2],
    ['at the document’s end', () => doc.content.size, units.count - 1],
    ['past it', () => doc.content.size + 10, units.count - 1],
  ])('the unit of a position %s', (_, pos, expected) => {
    expect(unitAt(doc, pos())).toBe(expected);
  });

  it.each([
    ['one whole block', 0, 0, () => [0, doc.child(0).nodeSize]],
    ['items of the list', 3, 5, () => [units.starts[3], units.starts[6]]],
    ['from an item to the block after the list', 50, units.firsts[2], () => [units.starts[50], startOf(3)]],
    ['clamped to the document', -4, units.count + 9, () => [0, doc.content.size]],
  ])('the document range of %s', (_, first, last, expected) => {
    expect(unitRange(doc, first, last)).toEqual(expected());
  });

  it('gives a document without split blocks one unit per block', () => {
    const plain = read('un\n\n- deux\n- trois\n\n> quatre').state.doc;
    const { count, firsts } = unitsOf(plain);
    expect([count, [...firsts]]).toEqual([3, [0, 1, 2, 3]]);
    expect(unitAt(plain, plain.content.size - 2)).toBe(2);
  });
});

// After an edit the units are copied from those of the document before where the blocks are
// the same: they must be those read afresh.
describe('drawn units after an edit', () => {
  const plain = (units: ReturnType<typeof unitsOf>) => ({ ...units, starts: [...units.starts], blocks: [...units.blocks], firsts: [...units.firsts] });
  const listStart = (editor: Editor, item: number) => unitsOf(editor.state.doc).starts[unitsOf(editor.state.doc).firsts[1] + item];
  it.each<[string, (editor: Editor) => void]>([
    ['a character typed in the first paragraph', (e) => e.commands.insertContentAt(3, 'x')],
    ['a character typed in an item of the long list', (e) => e.commands.insertContentAt(listStart(e, 40) + 3, 'x')],
    ['an item split in two', (e) => e.chain().setTextSelection(listStart(e, 40) + 5).splitListItem('listItem').run()],
    ['the short list grown', (e) => e.chain().setTextSelection(e.state.doc.content.size - 3).insertContent('\n').run()],
    ['a paragraph added at the end', (e) => e.commands.insertContentAt(e.state.doc.content.size, '<p>dernier</p>')],
    ['a paragraph added at the start', (e) => e.commands.insertContentAt(0, '<p>premier</p>')],
    ['the long list cut short, drawn whole then', (e) => e.commands.deleteRange({ from: listStart(e, 3), to: listStart(e, 99) })],
    ['the first two blocks gone', (e) => e.commands.deleteRange({ from: 0, to: listStart(e, 99) + 20 })],
    ['everything replaced', (e) => e.commands.setContent('<p>un</p><p>deux</p>')],
    // Most blocks changed, as many as before.
    ['most blocks changed by a replace-all', (e) => (e.commands.setSearch('t'), e.commands.searchReplaceAll('TT'))],
    ['a replace-all undone', (e) => (e.commands.setSearch('t'), e.commands.searchReplaceAll(''), unitsOf(e.state.doc), e.commands.undo())],
    ['most blocks changed, the long list an item shorter', (e) => {
      const tr = e.state.tr;
      tr.insertText('xx', tr.doc.content.size - 2);
      const quote = listStart(e, 0) + tr.doc.child(1).nodeSize + tr.doc.child(2).nodeSize;
      tr.insertText('yy', quote + 3);
      tr.delete(listStart(e, 50), listStart(e, 51));
      tr.insertText('zz', 2);
      e.view.dispatch(tr);
    }],
  ])('%s', (_, edit) => {
    const editor = read(TEXT);
    unitsOf(editor.state.doc);
    edit(editor);
    const { doc } = editor.state;
    expect(plain(unitsOf(doc))).toEqual(plain(readUnits(doc)));
    for (let u = 0; u < unitsOf(doc).count; u++) expect(doc.nodeAt(unitsOf(doc).starts[u])).toBe(unitsOf(doc).nodes[u]);
  });
});
