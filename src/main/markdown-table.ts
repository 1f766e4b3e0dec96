// Written form of tables: always a pipe table, so that every cell's text, the rows and the
// columns survive a re-read. A simple table (header row only first, no merged cells, one
// block per cell) is written as is; otherwise the table's grid is written: the first row
// becomes the header row, a merged cell's text goes to its top-left slot and the slots it
// covers stay empty, the blocks of a cell are joined by a blank, and hard breaks become blanks.
import TableCell from '@tiptap/extension-table-cell';
import TableHeader from '@tiptap/extension-table-header';
import type { Node as PmNode } from '@tiptap/pm/model';
import { TableMap } from '@tiptap/pm/tables';
import type { MarkdownSerializerState } from 'prosemirror-markdown';

type TableState = MarkdownSerializerState & { inTable?: boolean };

// A column's alignment, read from the reader's cells ("text-align") and written in the
// delimiter row; null where none was given.
const ALIGNMENTS = ['left', 'center', 'right'];
const DELIMITERS: Record<string, string> = { left: ':--', center: ':-:', right: '--:' };

const alignAttribute = {
  align: {
    default: null,
    parseHTML: (element: HTMLElement) => (ALIGNMENTS.includes(element.style.textAlign) ? element.style.textAlign : null),
    renderHTML: (attrs: Record<string, unknown>) => (attrs.align ? { style: `text-align: ${attrs.align}` } : {}),
  },
};

export const TableCellMd = TableCell.extend({
  addAttributes() {
    return { ...this.parent?.(), ...alignAttribute };
  },
});

export const TableHeaderMd = TableHeader.extend({
  addAttributes() {
    return { ...this.parent?.(), ...alignAttribute };
  },
});
type NodeWriter = (state: MarkdownSerializerState, node: PmNode, parent: PmNode, index: number) => void;

function hasContent(block: PmNode): boolean {
  if (block.textContent.trim() !== '') return true;
  let found = false;
  block.descendants((n) => {
    if (n.isLeaf && !n.isText && n.type.name !== 'hardBreak') found = true;
    return !found;
  });
  return found;
}

// The pieces of a cell that carry text (or an image), in order.
function cellPieces(cell: PmNode): PmNode[] {
  const pieces: PmNode[] = [];
  cell.descendants((n) => {
    if (n.type.name === 'image') pieces.push(n);
    else if (!n.isTextblock) return true;
    else if (hasContent(n)) pieces.push(n);
    return false;
  });
  return pieces;
}

function writeCell(state: TableState, cell: PmNode, imageWriter: NodeWriter | undefined): void {
  const pieces = cellPieces(cell);
  pieces.forEach((piece, i) => {
    // Text read after an image keeps the blank that parted them: it needs no other.
    const parted = pieces[i - 1]?.type.name === 'image' && /^[ \t]/.test(piece.firstChild?.text ?? '');
    if (i && !parted) state.write(' ');
    if (piece.type.name === 'image') imageWriter?.(state, piece, cell, i);
    else if (piece.type.spec.code) state.text(piece.textContent.replace(/\s+/g, ' ').trim());
    else state.renderInline(piece);
  });
}

// Every "|" that a cell writes, code spans and link targets included, gets a backslash.
function withEscapedPipes(state: TableState, write: () => void): void {
  const { text, esc } = state;
  state.esc = function (str: string, startOfLine?: boolean) {
    return esc.call(this, str, startOfLine).replace(/\|/g, '\\|');
  };
  state.text = function (str: string, escape = true) {
    text.call(this, escape ? str : str.replace(/\|/g, '\\|'), escape);
  };
  try {
    write();
  } finally {
    state.esc = esc;
    state.text = text;
  }
}

export function serializeTable(this: unknown, state: TableState, node: PmNode): void {
  const map = TableMap.get(node);
  const imageWriter = (state as unknown as { nodes: Record<string, NodeWriter> }).nodes.image;
  state.inTable = true;
  // The first row goes where the block starts: on a quote's or an item's first line, after its
  // "> " or marker, not on a line of its own below them.
  const line = (text: string, first = false) => {
    if (!first) state.ensureNewLine();
    state.write(text);
  };
  for (let row = 0; row < map.height; row++) {
    line('| ', row === 0);
    for (let col = 0; col < map.width; col++) {
      if (col) state.write(' | ');
      const pos = map.map[row * map.width + col];
      const rect = map.findCell(pos);
      if (rect.left !== col || rect.top !== row) continue; // covered by a merged cell
      const cell = node.nodeAt(pos);
      if (cell) withEscapedPipes(state, () => writeCell(state, cell, imageWriter));
    }
    state.write(' |');
    if (row === 0) {
      const delimiters = Array.from({ length: map.width }, (_, col) => DELIMITERS[node.nodeAt(map.map[col])?.attrs.align] ?? '---');
      line('| ' + delimiters.join(' | ') + ' |');
    }
  }
  state.inTable = false;
  state.closeBlock(node);
}
