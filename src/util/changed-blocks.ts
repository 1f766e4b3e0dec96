// Which top-level blocks a run of transactions replaced. Steps keep the blocks outside the range
// they touch (the same node objects), so the blocks before the first change and after the last
// one are shared by the old and new documents: what lies between is all that changed.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { AddMarkStep, AddNodeMarkStep, AttrStep, RemoveMarkStep, RemoveNodeMarkStep, ReplaceAroundStep, ReplaceStep, type Step } from '@tiptap/pm/transform';

/** Ranks of top-level blocks, end excluded: `old*` in the document before, `new*` after. */
export interface ChangedBlocks {
  oldFrom: number;
  oldTo: number;
  newFrom: number;
  newTo: number;
}

// The positions a step wrote, in the document after it; null for a step whose reach is unknown.
function stepRange(step: Step): [number, number] | 'none' | null {
  if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep) {
    const map = step.getMap();
    return [map.map(step.from, -1), map.map(step.to, 1)];
  }
  if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) return [step.from, step.to];
  if (step instanceof AttrStep || step instanceof AddNodeMarkStep || step instanceof RemoveNodeMarkStep) return [step.pos, step.pos + 1];
  // The document's own attributes leave its blocks as they are.
  return (step.toJSON() as { stepType?: string }).stepType === 'docAttr' ? 'none' : null;
}

const whole = (before: PmNode, after: PmNode): ChangedBlocks => ({ oldFrom: 0, oldTo: before.childCount, newFrom: 0, newTo: after.childCount });

// Each key's transaction is asked about twice (the statistics, the table repair): the answer for
// the last single transaction is kept, with the document it had then (a transaction may still
// take steps).
let lastAnswer: { before: PmNode; tr: Transaction; doc: PmNode; changed: Readonly<ChangedBlocks> | null } | null = null;

/**
 * The blocks that `trs` (applied one after the other to `before`) changed; null when the
 * document is the same. Steps of an unknown kind give the whole document.
 */
export function changedBlocks(before: PmNode, trs: readonly Transaction[]): Readonly<ChangedBlocks> | null {
  if (trs.length !== 1) return findChangedBlocks(before, trs);
  const [tr] = trs;
  if (lastAnswer?.tr === tr && lastAnswer.before === before && lastAnswer.doc === tr.doc) return lastAnswer.changed;
  const changed = findChangedBlocks(before, trs);
  lastAnswer = { before, tr, doc: tr.doc, changed };
  return changed;
}

function findChangedBlocks(before: PmNode, trs: readonly Transaction[]): ChangedBlocks | null {
  const after = trs.length ? trs[trs.length - 1].doc : before;
  if (after === before) return null;
  // The changed positions, carried along in the coordinates of the latest document.
  let lo = Infinity;
  let hi = -Infinity;
  for (const tr of trs) {
    for (let i = 0; i < tr.steps.length; i++) {
      const map = tr.mapping.maps[i];
      if (lo <= hi) {
        lo = map.map(lo, -1);
        hi = map.map(hi, 1);
      }
      const range = stepRange(tr.steps[i]);
      if (range === null) return whole(before, after);
      if (range === 'none') continue;
      lo = Math.min(lo, range[0]);
      hi = Math.max(hi, range[1]);
    }
  }
  if (lo > hi) return null;
  // Blocks wholly before `lo` and wholly after `hi` are shared.
  let shared = 0;
  let pos = 0;
  while (shared < after.childCount && pos + after.child(shared).nodeSize <= lo) pos += after.child(shared++).nodeSize;
  let tail = 0;
  let end = after.content.size;
  while (tail < after.childCount - shared && end - after.child(after.childCount - 1 - tail).nodeSize >= hi) {
    end -= after.child(after.childCount - 1 - tail++).nodeSize;
  }
  const changed = { oldFrom: shared, oldTo: before.childCount - tail, newFrom: shared, newTo: after.childCount - tail };
  // What the steps promise, checked where it is cheap: the blocks next to the change are shared.
  const sharedAt = (o: number, n: number) => before.child(o) === after.child(n);
  if (
    changed.oldTo < changed.oldFrom ||
    (shared > 0 && !sharedAt(shared - 1, shared - 1)) ||
    (tail > 0 && !sharedAt(changed.oldTo, changed.newTo))
  ) {
    return whole(before, after);
  }
  return changed;
}

/** Calls `f` for each block of `doc` of ranks `from` to `to` (excluded), with its position. */
export function forEachBlock(doc: PmNode, from: number, to: number, f: (block: PmNode, pos: number, index: number) => void): void {
  let pos = 0;
  for (let i = 0; i < from; i++) pos += doc.child(i).nodeSize;
  for (let i = from; i < to; i++) {
    const block = doc.child(i);
    f(block, pos, i);
    pos += block.nodeSize;
  }
}

/**
 * How many top-level blocks two documents share (the same nodes) at their start, `head`, and
 * then at their end, `tail`, the two runs not overlapping.
 */
export function sharedEnds(before: PmNode, after: PmNode): { head: number; tail: number } {
  const n = after.childCount;
  const m = before.childCount;
  const shared = Math.min(n, m);
  let head = 0;
  while (head < shared && after.child(head) === before.child(head)) head++;
  let tail = 0;
  while (tail < shared - head && after.child(n - 1 - tail) === before.child(m - 1 - tail)) tail++;
  return { head, tail };
}
