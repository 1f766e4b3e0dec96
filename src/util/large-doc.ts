// Where a document counts as large: from this many top-level blocks, only the blocks near the
// view are drawn in full and only the search matches near the view are highlighted.
import type { Node as PmNode } from '@tiptap/pm/model';

export const LARGE_DOCUMENT_BLOCKS = 400;
// Blocks kept drawn above and below the first one in view.
export const DRAWN_BEFORE = 40;
export const DRAWN_AFTER = 160;

export const isLargeDocument = (doc: PmNode): boolean => doc.childCount >= LARGE_DOCUMENT_BLOCKS;

/** The document range of the top-level blocks of ranks `first` to `last` (from 0, clamped). */
export function blockRange(doc: PmNode, first: number, last: number): [number, number] {
  let from = 0;
  let to = doc.content.size;
  let pos = 0;
  for (let i = 0; i < doc.childCount; i++) {
    if (i === first) from = pos;
    pos += doc.child(i).nodeSize;
    if (i === last) {
      to = pos;
      break;
    }
  }
  return [from, to];
}
