// The parts a large document is drawn by: its top-level blocks, except that a list or a quote
// longer than the text kept drawn around the view is drawn by its items (its children). A
// changelog made of a few lists of hundreds of items then draws only the items near the view,
// as a document of short blocks draws only the blocks near the view.
import type { Node as PmNode } from '@tiptap/pm/model';
import { sharedEnds } from './changed-blocks';
import { isSplit } from './large-doc';

export { SPLIT_SIZE, isSplit } from './large-doc';

/** The units of a document, in document order. */
export interface Units {
  readonly count: number;
  /** The node of each unit: a top-level block, or a child of a split one. */
  readonly nodes: readonly PmNode[];
  /** Where each unit starts in the document. */
  readonly starts: readonly number[];
  /** The rank of the top-level block of each unit. */
  readonly blocks: readonly number[];
  /** The first unit of each top-level block, and the count at the end. */
  readonly firsts: readonly number[];
}

const cache = new WeakMap<PmNode, Units>();
// The document whose units were read last: the next one (after a key typed) shares most of its
// blocks, whose units are copied from it.
let last: { doc: PmNode; units: Units } | null = null;

/** The units of a document, read once for each document. */
export function unitsOf(doc: PmNode): Units {
  const known = cache.get(doc);
  if (known) return known;
  const units = (last && unitsAfter(last.doc, last.units, doc)) ?? readUnits(doc);
  cache.set(doc, units);
  last = { doc, units };
  return units;
}

const unitsIn = (block: PmNode): number => (isSplit(block) ? block.childCount : 1);

type Writable = { count: number; nodes: PmNode[]; starts: number[]; blocks: number[]; firsts: number[] };

// Writes the units of the blocks [from, to) of a document, the first starting at `pos`, from
// the unit `at` on, with their ranks unless `ranks` is false; the unit after them.
function writeUnits(doc: PmNode, from: number, to: number, pos: number, at: number, into: Writable, ranks = true): number {
  const { nodes, starts, blocks, firsts } = into;
  for (let rank = from; rank < to; rank++) {
    const block = doc.child(rank);
    if (ranks) firsts[rank] = at;
    if (!isSplit(block)) {
      nodes[at] = block;
      starts[at] = pos;
      if (ranks) blocks[at] = rank;
      at++;
    } else {
      for (let i = 0, inner = pos + 1; i < block.childCount; i++) {
        const child = block.child(i);
        nodes[at] = child;
        starts[at] = inner;
        if (ranks) blocks[at] = rank;
        at++;
        inner += child.nodeSize;
      }
    }
    pos += block.nodeSize;
  }
  return at;
}

/** The units of a document read from its blocks alone. */
export function readUnits(doc: PmNode): Units {
  const units: Writable = { count: 0, nodes: [], starts: [], blocks: [], firsts: [] };
  units.count = writeUnits(doc, 0, doc.childCount, 0, 0, units);
  units.firsts[doc.childCount] = units.count;
  return units;
}

// Where a top-level block starts, by the units; the document's end past the last.
const blockStart = (doc: PmNode, units: Units, rank: number): number =>
  rank >= doc.childCount ? doc.content.size : units.starts[units.firsts[rank]] - (isSplitRank(units, rank) ? 1 : 0);

/**
 * The rank of the last top-level block starting at or before `pos`, by halving the units' starts
 * (a split block starts just before its first item), with where it starts: resolving a position
 * walks the blocks before it, which for every block of a long document adds up.
 */
export function blockAt(doc: PmNode, pos: number): { rank: number; start: number } {
  const units = unitsOf(doc);
  let lo = 0;
  let hi = doc.childCount - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (blockStart(doc, units, mid) <= pos) lo = mid;
    else hi = mid - 1;
  }
  return { rank: lo, start: blockStart(doc, units, lo) };
}

// The units of a document from those of another that shares blocks with it at its start and
// end: theirs are copied (moved by the change of size between), the others read; the ranks
// are shared when each block between holds as many units as before (a key typed). Null when
// they share too few.
function unitsAfter(oldDoc: PmNode, old: Units, doc: PmNode): Units | null {
  const n = doc.childCount;
  const m = oldDoc.childCount;
  const { head, tail } = sharedEnds(oldDoc, doc);
  if (n - head - tail > n / 2) return n === m ? unitsPaired(oldDoc, old, doc) : null;
  const start = blockStart(oldDoc, old, head);
  const oldEnd = blockStart(oldDoc, old, m - tail);
  let same = n === m;
  for (let rank = head; same && rank < n - tail; rank++) same = unitsIn(doc.child(rank)) === old.firsts[rank + 1] - old.firsts[rank];
  const prefix = old.firsts[head];
  const suffixFrom = old.firsts[m - tail];
  const units: Writable = same
    ? { count: old.count, nodes: old.nodes.slice(), starts: old.starts.slice(), blocks: old.blocks as number[], firsts: old.firsts as number[] }
    : { count: 0, nodes: old.nodes.slice(0, prefix), starts: old.starts.slice(0, prefix), blocks: old.blocks.slice(0, prefix), firsts: old.firsts.slice(0, head) };
  // The ranks shared are left as they are: written again, they would be the same.
  const at = writeUnits(doc, head, n - tail, start, prefix, units, !same);
  let pos = start;
  for (let rank = head; rank < n - tail; rank++) pos += doc.child(rank).nodeSize;
  const shift = pos - oldEnd;
  for (let u = suffixFrom; u < old.count; u++) {
    const to = at + u - suffixFrom;
    units.nodes[to] = old.nodes[u];
    units.starts[to] = old.starts[u] + shift;
    if (!same) units.blocks[to] = old.blocks[u] + n - m;
  }
  if (!same) {
    for (let rank = n - tail; rank < n; rank++) units.firsts[rank] = old.firsts[rank - n + m] - suffixFrom + at;
    units.count = at + old.count - suffixFrom;
    units.firsts[n] = units.count;
  }
  return units;
}

// The units of a document whose blocks are those of another rank for rank, most of them changed
// (a replace-all, its undo): a block kept has its units copied, moved by the change of size
// before it; a changed one that holds as many units as before is read. Null when one holds
// another number of units.
function unitsPaired(oldDoc: PmNode, old: Units, doc: PmNode): Units | null {
  const tops = doc.content.content;
  const oldTops = oldDoc.content.content;
  const units: Writable = { count: old.count, nodes: old.nodes.slice(), starts: old.starts.slice(), blocks: old.blocks as number[], firsts: old.firsts as number[] };
  let shift = 0;
  for (let rank = 0; rank < tops.length; rank++) {
    const block = tops[rank];
    const was = oldTops[rank];
    const first = old.firsts[rank];
    const next = old.firsts[rank + 1];
    if (block === was) {
      if (shift) for (let u = first; u < next; u++) units.starts[u] += shift;
      continue;
    }
    if (unitsIn(block) !== next - first) return null;
    writeUnits(doc, rank, rank + 1, blockStart(oldDoc, old, rank) + shift, first, units, false);
    shift += block.nodeSize - was.nodeSize;
  }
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
