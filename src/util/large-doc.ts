// Where a document counts as large: from this many top-level blocks (counting the items of a
// list or quote drawn by its items), only the blocks near the view are drawn in full and only
// the search matches near the view are highlighted.
import type { Node as PmNode } from '@tiptap/pm/model';

export const LARGE_DOCUMENT_BLOCKS = 400;
/** The meta of a selection set without moving the drawn range: the caret's block is drawn apart. */
export const KEEP_DRAWN_RANGE = 'renderWindowKeep';
// Blocks kept drawn above and below the first one in view, at most.
export const DRAWN_BEFORE = 40;
export const DRAWN_AFTER = 160;
// And the text they hold, at most, in document positions (about characters): on every key press
// the browser lays out and walks the whole drawn text (for input methods), so a document of long
// blocks keeps fewer of them drawn. The blocks in view are drawn whatever their size.
export const DRAWN_TEXT_BEFORE = 1500;
export const DRAWN_TEXT_AFTER = 4500;

/** The size of the top-level block of a rank; without it, margins count blocks only. */
export type BlockSize = (rank: number) => number;

export const blockSizes = (doc: PmNode): BlockSize => (rank) => doc.child(rank).nodeSize;

const SPLIT_TYPES = new Set(['bulletList', 'orderedList', 'taskList', 'blockquote']);

/** Past this size, a top-level list or quote is drawn by its items (see drawn-units). */
export const SPLIT_SIZE = DRAWN_TEXT_BEFORE + DRAWN_TEXT_AFTER;

/** Whether a top-level block is drawn by its children rather than whole. */
export const isSplit = (node: PmNode): boolean => node.nodeSize > SPLIT_SIZE && node.childCount > 1 && SPLIT_TYPES.has(node.type.name);

const largeness = new WeakMap<PmNode, boolean>();

/** Whether a document is large: many top-level blocks, or the items of its long lists and quotes. */
export function isLargeDocument(doc: PmNode): boolean {
  if (doc.childCount >= LARGE_DOCUMENT_BLOCKS) return true;
  const known = largeness.get(doc);
  if (known !== undefined) return known;
  let parts = 0;
  doc.forEach((block) => {
    parts += isSplit(block) ? block.childCount : 1;
  });
  largeness.set(doc, parts >= LARGE_DOCUMENT_BLOCKS);
  return parts >= LARGE_DOCUMENT_BLOCKS;
}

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

type Ranks = readonly [number, number];

const clampRanks = (first: number, last: number, count: number): [number, number] => [
  Math.max(0, Math.min(first, count - 1)),
  Math.max(0, Math.min(last, count - 1)),
];

// How many blocks from `rank` on (not counting it), going by `direction`, a margin takes: up to
// `blocks`, while the text taken so far stays under `text`; always one block where there is one.
function marginOf(rank: number, direction: 1 | -1, blocks: number, text: number, count: number, sizeOf?: BlockSize): number {
  let taken = 0;
  let held = 0;
  for (let r = rank + direction; taken < blocks && r >= 0 && r < count; r += direction) {
    if (sizeOf) {
      if (taken > 0 && held >= text) break;
      held += sizeOf(r);
    }
    taken++;
  }
  return taken;
}

const drawnBetween = (rank: number, count: number, before: number, after: number, sizeOf?: BlockSize): [number, number] =>
  clampRanks(
    rank - marginOf(rank, -1, before, DRAWN_TEXT_BEFORE, count, sizeOf),
    rank + marginOf(rank, 1, after, DRAWN_TEXT_AFTER, count, sizeOf),
    count,
  );

/** The drawn blocks that surround the block of rank `rank`, as first and last rank (from 0). */
export const drawnAround = (rank: number, count: number, sizeOf?: BlockSize): [number, number] =>
  drawnBetween(rank, count, DRAWN_BEFORE, DRAWN_AFTER, sizeOf);

/** The drawn blocks for a caret or a heading far from the view: a screen's worth either side. */
export const drawnNear = (rank: number, count: number, sizeOf?: BlockSize): [number, number] =>
  drawnBetween(rank, count, DRAWN_BEFORE, DRAWN_BEFORE, sizeOf);

/** How far a move of the drawn range goes: the margins it keeps, and the blocks it may build. */
export interface DrawnStep {
  /** Blocks kept drawn above and below the view; fewer, and the range moves. */
  above: number;
  below: number;
  /** Blocks a move builds besides those in view, at most. */
  build: number;
}

// While the view moves: each frame that finds a margin short builds a few blocks, so that a
// frame never builds many. The margins grow to their full size while the view rests.
export const FRAME_STEP: DrawnStep = { above: 8, below: 24, build: 8 };
export const IDLE_STEP: DrawnStep = { above: DRAWN_BEFORE, below: DRAWN_AFTER, build: 24 };
// Right after an edit: no margin at all is kept, only the blocks in view.
export const EDIT_STEP: DrawnStep = { above: 0, below: 0, build: FRAME_STEP.build };

/**
 * The next drawn range, from `range` toward the blocks around the view (`view`: the first and
 * last rank on screen) in a document of `count` blocks: the blocks in view are always in it,
 * and at most `step.build` blocks besides them are new (as many as are in view, for a view far
 * from the range). `range` itself while it holds the view and margins of `step.above` and
 * `step.below` blocks (fewer where the full margins, cut by `sizeOf`, hold fewer).
 */
export function nextDrawn(range: Ranks, view: Ranks, count: number, step: DrawnStep, sizeOf?: BlockSize): [number, number] {
  const [top, bottom] = clampRanks(view[0], view[1], count);
  const target = drawnAround(top, count, sizeOf);
  target[1] = Math.max(target[1], bottom);
  // Blocks the margins lack, where the full margins have them.
  const lackAbove = Math.min(step.above, top - target[0]) - (top - range[0]);
  const lackBelow = Math.min(step.below, target[1] - bottom) - (range[1] - bottom);
  if (range[0] <= top && range[1] >= bottom && lackAbove <= 0 && lackBelow <= 0) return [range[0], range[1]];
  // The blocks in view first: a range far from them is left, one beside them is extended.
  const apart = bottom < range[0] || top > range[1];
  let first = apart ? top : Math.min(range[0], top);
  let last = apart ? bottom : Math.max(range[1], bottom);
  // Far from the range, the blocks in view come from estimated heights: as many again below
  // them keep the screen filled where the blocks turn out shorter.
  let budget = apart ? Math.max(step.build, bottom - top + 1) : step.build;
  // What lies beyond the full margins goes; the margins grow, the one that lacks more first.
  first = Math.max(first, target[0]);
  last = Math.min(last, target[1]);
  const grow = (room: number): number => {
    const taken = Math.max(0, Math.min(room, budget));
    budget -= taken;
    return taken;
  };
  if (apart || lackBelow >= lackAbove) {
    last += grow(target[1] - last);
    first -= grow(first - target[0]);
  } else {
    first -= grow(first - target[0]);
    last += grow(target[1] - last);
  }
  return [first, last];
}
