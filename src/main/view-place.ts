// Where a document's view stands: the top-level block at the view's top, and how far that
// block's top is from the view's. A large document keeps room for its undrawn blocks from
// estimated heights, which change as other blocks get measured (in any tab), so the same scroll
// offset would show other text when the document comes back; the block itself does not move.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import { renderWindowKey } from './render-window';
import { unitsOf } from '../util/drawn-units';

export interface ViewPlace {
  /** The rank of the block at the view's top, -1 when none was drawn there. */
  rank: number;
  /** Its top below the view's top, in pixels (negative when it starts above the view). */
  offset: number;
  /** The scroll offset, for when no block tells the place. */
  scrollTop: number;
}

// The element of a drawn top-level block: the editor's children are the document's blocks in
// order. The editor may keep drawing a block from an equal one it replaced.
function drawnBlock(view: EditorView, rank: number): HTMLElement | null {
  const { doc } = view.state;
  if (rank < 0 || rank >= doc.childCount) return null;
  const el = view.dom.children[rank] as (HTMLElement & { pmViewDesc?: { node?: PmNode } }) | undefined;
  const drawn = el?.pmViewDesc?.node;
  const block = doc.child(rank);
  return el && drawn && (drawn === block || drawn.eq(block)) && el.getClientRects().length ? el : null;
}

const viewTopOf = (scroller: HTMLElement): number => scroller.getBoundingClientRect().top + scroller.clientTop;

/** The place of the view shown in `scroller`, found among the drawn blocks. */
export function viewPlace(view: EditorView, scroller: HTMLElement): ViewPlace {
  const { scrollTop } = scroller;
  const count = view.state.doc.childCount;
  // The drawn range counts units (the items of a list drawn by its items): its blocks' ranks.
  const range = renderWindowKey.getState(view.state)?.range;
  const { blocks } = unitsOf(view.state.doc);
  const drawn = range ? [blocks[range[0]], blocks[range[1]]] : [0, count - 1];
  const viewTop = viewTopOf(scroller);
  // The first drawn block whose bottom is below the view's top: blocks are in order down the page.
  let lo = drawn[0];
  let hi = drawn[1] + 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const el = drawnBlock(view, mid);
    if (!el) return { rank: -1, offset: 0, scrollTop };
    if (el.getBoundingClientRect().bottom > viewTop) hi = mid;
    else lo = mid + 1;
  }
  const el = lo <= drawn[1] ? drawnBlock(view, lo) : null;
  return el ? { rank: lo, offset: el.getBoundingClientRect().top - viewTop, scrollTop } : { rank: -1, offset: 0, scrollTop };
}

/** Scrolls so that the place's block is again as far from the view's top as it was. */
export function restoreViewPlace(view: EditorView, scroller: HTMLElement, place: ViewPlace): void {
  const el = drawnBlock(view, place.rank);
  if (!el) {
    scroller.scrollTop = place.scrollTop;
    return;
  }
  const shift = el.getBoundingClientRect().top - viewTopOf(scroller) - place.offset;
  scroller.scrollTop += shift;
}
