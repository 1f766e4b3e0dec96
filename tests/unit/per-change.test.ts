// In a large document, what each change recomputes only for the blocks it touched (the changed
// blocks, the table repair, the figures, the search matches and their highlights) equals the
// answer of a walk of the whole document, for changes at its start, middle and end, and undo.
import type { Editor } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, TextSelection } from '@tiptap/pm/state';
import { TableMap } from '@tiptap/pm/tables';
import { describe, expect, it } from 'vitest';
import { findMatches, getSearchState } from '../../src/extensions/search-replace';
import { characterCount, computeStats } from '../../src/stats';
import { changedBlocks } from '../../src/util/changed-blocks';
import { read, type } from './editor-fixture';

const TABLE = '| a | b |\n| --- | --- |\n| le | la |';
// 500 top-level blocks, a table at the start, in the middle (inside a list too) and at the end.
const SOURCE = [
  TABLE,
  ...Array.from({ length: 248 }, (_, i) => `bloc ${i} le texte`),
  `- un élément le\n\n  ${TABLE.replace(/\n/g, '\n  ')}`,
  TABLE,
  ...Array.from({ length: 248 }, (_, i) => `bloc ${248 + i} le texte`),
  TABLE,
].join('\n\n');

const fresh = (doc: PmNode): PmNode => PmNode.fromJSON(doc.type.schema, doc.toJSON());

// The position of the `rank`-th top-level block (negative: from the end).
function blockPos(doc: PmNode, rank: number): number {
  const at = rank < 0 ? doc.childCount + rank : rank;
  let pos = 0;
  for (let i = 0; i < at; i++) pos += doc.child(i).nodeSize;
  return pos;
}

// The caret at the end of the first text block at or after the start of that top-level block.
function caretAt(editor: Editor, rank: number): void {
  const { doc } = editor.state;
  const start = blockPos(doc, rank);
  let at = -1;
  doc.nodesBetween(start, doc.content.size, (node, pos) => {
    if (at >= 0) return false;
    if (node.isTextblock) at = pos + node.nodeSize - 1;
    return at < 0;
  });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, at)));
}

// The first table at or after that top-level block, and its position.
function tableAt(doc: PmNode, rank: number): { table: PmNode; pos: number } {
  let found: { table: PmNode; pos: number } | null = null;
  doc.nodesBetween(blockPos(doc, rank), doc.content.size, (node, pos) => {
    if (found) return false;
    if (node.type.spec.tableRole === 'table') found = { table: node, pos };
    return !found;
  });
  return found!;
}

// A row with one cell fewer than the others: what a paste of a ragged table or a script can leave.
function dropCell(editor: Editor, rank: number): void {
  const { table, pos } = tableAt(editor.state.doc, rank);
  const row = table.child(1);
  const cellPos = pos + 1 + table.child(0).nodeSize + 1 + row.child(0).nodeSize;
  editor.view.dispatch(editor.state.tr.delete(cellPos, cellPos + row.child(1).nodeSize));
}

const tablesSound = (doc: PmNode): boolean => {
  let sound = true;
  doc.descendants((node) => {
    if (node.type.spec.tableRole === 'table' && TableMap.get(node).problems) sound = false;
    return sound;
  });
  return sound;
};

const PLACES: [string, number][] = [
  ['start', 0],
  ['middle', 250],
  ['middle, in a list', 249],
  ['end', -1],
];

const EDITS: [string, (editor: Editor, rank: number) => void][] = [
  ['typing', (e, rank) => (caretAt(e, rank), type(e, ' le le'))],
  ['a block split', (e, rank) => (caretAt(e, rank), e.commands.splitBlock(), type(e, 'le'))],
  ['joined back', (e) => (e.commands.joinBackward(), e.commands.joinBackward())],
  ['a bold mark', (e, rank) => {
    caretAt(e, rank);
    const { from } = e.state.selection;
    e.chain().setTextSelection({ from: from - 1, to: from }).toggleBold().run();
  }],
  ['a table row added', (e, rank) => (caretAt(e, rank), e.commands.addRowAfter())],
  ['a cell dropped, then repaired', (e, rank) => dropCell(e, rank)],
  ['undo', (e) => e.commands.undo()],
  ['undo again', (e) => e.commands.undo()],
  ['redo', (e) => e.commands.redo()],
  ['the block deleted', (e, rank) => {
    const at = rank < 0 ? e.state.doc.childCount + rank : rank;
    const from = blockPos(e.state.doc, at);
    e.view.dispatch(e.state.tr.delete(from, from + e.state.doc.child(at).nodeSize));
  }],
  ['a ragged table pasted', (e, rank) => {
    caretAt(e, rank);
    e.view.pasteHTML('<table><tr><td>le 1</td><td>2</td><td>3</td></tr><tr><td>le 4</td></tr></table>', new Event('paste') as ClipboardEvent);
  }],
  ['undo of the paste', (e) => e.commands.undo()],
];

// Records, for each round of transactions, the changed blocks against a walk of both documents.
function watchChanges(editor: Editor): string[] {
  const faults: string[] = [];
  editor.registerPlugin(
    new Plugin({
      appendTransaction(trs, oldState, state) {
        const before = oldState.doc;
        const after = state.doc;
        const changed = changedBlocks(before, trs);
        if (!changed) {
          if (before !== after) faults.push('a change not seen');
          return null;
        }
        let head = 0;
        const most = Math.min(before.childCount, after.childCount);
        while (head < most && before.child(head) === after.child(head)) head++;
        let tail = 0;
        while (tail < most - head && before.child(before.childCount - 1 - tail) === after.child(after.childCount - 1 - tail)) tail++;
        if (changed.newFrom > head || changed.oldFrom > head || changed.newTo < after.childCount - tail || changed.oldTo < before.childCount - tail) {
          faults.push(`${JSON.stringify(changed)} misses blocks ${head}..${after.childCount - tail}`);
        }
        return null;
      },
    }),
  );
  return faults;
}

describe('changes in a large document', () => {
  const cases = PLACES.flatMap(([place, rank]) => [[place, rank, 'near'] as const, [place, rank, 'far from'] as const]);
  it.each(cases)('at the %s (block %i), highlights %s the view: blocks, tables, figures and search as a whole walk gives them', (_, rank, view) => {
    const editor = read(SOURCE);
    expect(editor.state.doc.childCount).toBe(500);
    const faults = watchChanges(editor);
    computeStats(editor.state.doc);
    editor.commands.setSearch('le');
    const { doc } = editor.state;
    const first = view === 'near' ? (rank < 0 ? 480 : Math.max(0, rank - 10)) : rank === 0 || rank < 0 ? 200 : 20;
    const shown: [number, number] = [blockPos(doc, first), blockPos(doc, first + 19)];
    editor.commands.setSearchShown(shown);
    for (const [name, edit] of EDITS) {
      edit(editor, rank);
      const { doc } = editor.state;
      expect(tablesSound(doc), name).toBe(true);
      const whole = fresh(doc);
      expect(computeStats(doc), name).toEqual(computeStats(whole));
      expect(characterCount(doc), name).toBe(computeStats(whole).characters);
      const search = getSearchState(editor.state);
      expect(Array.from(search.results, (m) => `${m.from}-${m.to}`), name).toEqual(Array.from(findMatches(doc, 'le', false), (m) => `${m.from}-${m.to}`));
      // The highlights moved along equal those made afresh for the same range.
      const moved = search.deco.find().map((d) => `${d.from}-${d.to} ${JSON.stringify(d.spec)}`).sort();
      editor.commands.setSearchShown(search.shown);
      const made = getSearchState(editor.state).deco.find().map((d) => `${d.from}-${d.to} ${JSON.stringify(d.spec)}`).sort();
      expect(moved, name).toEqual(made);
      expect(moved.length, name).toBeLessThan(120);
    }
    expect(faults).toEqual([]);
  });

  it('replace all and its undo keep the highlights on the blocks near the view, and every match counted', () => {
    const editor = read(SOURCE);
    editor.commands.setSearch('le');
    const { doc } = editor.state;
    const count = getSearchState(editor.state).results.length;
    editor.commands.setSearchShown([blockPos(doc, 300), blockPos(doc, 320)]);
    const near = () => {
      const { shown, deco } = getSearchState(editor.state);
      const { doc } = editor.state;
      return { shown, around: [blockPos(doc, 300), blockPos(doc, 320)], drawn: deco.find().length };
    };
    const before = near();
    editor.commands.searchReplaceAll('les');
    expect(getSearchState(editor.state).results).toHaveLength(count);
    const replaced = near();
    expect(replaced.shown).toEqual(replaced.around);
    expect(replaced.drawn).toBe(before.drawn);
    editor.commands.undo();
    expect(getSearchState(editor.state).results).toHaveLength(count);
    expect(near()).toEqual(before);
  });

  it('a cell dropped in a table is put back, wherever the table is', () => {
    const editor = read(SOURCE);
    for (const [, rank] of PLACES) {
      dropCell(editor, rank);
      const { table } = tableAt(editor.state.doc, rank);
      expect(TableMap.get(table).problems).toBeFalsy();
      expect([table.child(0).childCount, table.child(1).childCount]).toEqual([2, 2]);
    }
  });
});

describe('changed blocks of a transaction still taking steps', () => {
  it('are those of its steps so far, each time it is asked', () => {
    const editor = read(SOURCE);
    const { doc } = editor.state;
    const tr = editor.state.tr.insertText('x', blockPos(doc, 10) + 1);
    expect(changedBlocks(doc, [tr])).toMatchObject({ newFrom: 10, newTo: 11 });
    tr.insertText('y', blockPos(tr.doc, 20) + 1);
    expect(changedBlocks(doc, [tr])).toMatchObject({ newFrom: 10, newTo: 21 });
    expect(changedBlocks(tr.doc, [tr])).toBeNull();
  });
});
