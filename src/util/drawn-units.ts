// The parts a large document is drawn by: its top-level blocks, except that a list or a quote
// longer than the text kept drawn around the view is drawn by its items (its children). A
// changelog made of a few lists of hundreds of items then draws only the items near the view,
// as a document of short blocks draws only the blocks near the view.
import type { Node as PmNode } from '@tiptap/pm/model';
import { isSplit } from './large-doc';

export { SPLIT_SIZE, isSplit } from './large-doc';

/** The units of a document, in document order. */
export interface Units {
  readonly count: number;
  /** The node of each unit: a top-level block, or a child of a split one. */
  readonly nodes: readonly PmNode[];
  /** Where each unit starts in the document. */
  readonly starts: Float64Array;
  /** The rank of the top-level block of each unit. */
  readonly blocks: Int32Array;
  /** The first unit of each top-level block, and the count at the end. */
  readonly firsts: Int32Array;
}

const cache = new WeakMap<PmNode, Units>();

// Built for each new document (each key typed): counted first, then written in place.
export function unitsOf(doc: PmNode): Units {
  const known = cache.get(doc);
  if (known) return known;
  let count = 0;
  doc.forEach((block) => {
    count += isSplit(block) ? block.childCount : 1;
  });
  const nodes = new Array<PmNode>(count);
  const starts = new Float64Array(count);
  const blocks = new Int32Array(count);
  const firsts = new Int32Array(doc.childCount + 1);
  let at = 0;
  doc.forEach((block, offset, rank) => {
    firsts[rank] = at;
    if (!isSplit(block)) {
      nodes[at] = block;
      starts[at] = offset;
      blocks[at++] = rank;
      return;
    }
    block.forEach((child, inner) => {
      nodes[at] = child;
      starts[at] = offset + 1 + inner;
      blocks[at++] = rank;
    });
  });
  firsts[doc.childCount] = count;
  const units: Units = { count, nodes, starts, blocks, firsts };
  cache.set(doc, units);
  return units;
}

/** Whether a top-level block is drawn by its children (a split block has two or more). */
export const isSplitRank = (units: Units, rank: number): boolean => units.firsts[rank + 1] - units.firsts[rank] > 1;

/** The unit holding a position (the first one of a split block at its opening). */
export function unitAt(doc: PmNode, pos: number): number {
  const units = unitsOf(doc);
  if (!units.count) return 0;
  const $pos = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  const rank = Math.min($pos.index(0), doc.childCount - 1);
  const first = units.firsts[rank];
  const within = units.firsts[rank + 1] - first;
  if (within <= 1) return first;
  return first + ($pos.depth >= 1 ? Math.min($pos.index(1), within - 1) : 0);
}

/** The document range of the units `first` to `last` (clamped). */
export function unitRange(doc: PmNode, first: number, last: number): [number, number] {
  const units = unitsOf(doc);
  if (!units.count) return [0, doc.content.size];
  const clamp = (unit: number) => Math.max(0, Math.min(unit, units.count - 1));
  const a = clamp(first);
  const b = clamp(last);
  return [units.starts[a], units.starts[b] + units.nodes[b].nodeSize];
}

/** The size of each unit, for the drawn margins. */
export const unitSizes = (doc: PmNode): ((unit: number) => number) => {
  const { nodes } = unitsOf(doc);
  return (unit) => nodes[unit].nodeSize;
};
