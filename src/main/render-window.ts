// Large documents: the page draws only the top-level blocks near the view.
//
// A block off screen is not laid out at all: it is an empty element, hidden, whose content is
// built only when it comes near the view (print draws every block first). The room it would
// take is kept as padding above and below the drawn blocks, so the scroll bar and the scroll
// position stay where they would be. Heights of blocks that were drawn
// are remembered by node; the others are estimated from their size. The drawn range lives in
// the editor's state: node decorations mark its blocks, so moving it restyles only the blocks
// that come or go, and the caret's block is always drawn. While scrolling, the range follows
// the view a few blocks per frame (see nextDrawn), a jump drawing the blocks in view first; its
// margins grow to their full size while the view rests. A drawn block in view keeps its place
// on screen when the range moves.
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import type { Node as PmNode } from '@tiptap/pm/model';
import { FRAME_STEP, IDLE_STEP, blockRange, blockSizes, drawnAround, drawnNear, isLargeDocument, nextDrawn, type DrawnStep } from '../util/large-doc';
import { whenIdle } from '../util/idle';
import { DRAWN_SPEC, DrawnDecorations, installUndrawnBlocks } from './undrawn-blocks';
import { isDrawnAsLeft } from './kept-drawings';

export { LARGE_DOCUMENT_BLOCKS } from '../util/large-doc';

/** The class of the blocks drawn in a large document. */
export const DRAWN_CLASS = 'drawn';
/** The class of a large document's editor element (and of its scroller). */
export const LARGE_CLASS = 'large-doc';
/** Also the class of a drawn block outside the range: it holds an end of the selection. */
export const APART_CLASS = 'drawn-apart';

type Range = [number, number];

interface WindowState {
  /** Ranks (from 0) of the first and last drawn block; null when every block is drawn. */
  range: Range | null;
  decorations: DrawnDecorations | null;
  /** Whether a block is drawn apart from the range. */
  apart: boolean;
  /** Counts the changes of the blocks outside the range, or of the range: the padding follows them. */
  layout: number;
  /** Every block drawn, whatever the size (while printing). */
  everything: boolean;
}

export const renderWindowKey = new PluginKey<WindowState>('renderWindow');
// The meta that asks for every block to be drawn (true) or for the range again (false).
const EVERYTHING = 'renderWindowEverything';

export interface RenderWindow {
  /** The drawn range, as first and last rank (from 1); null when every block is drawn. */
  range(): [number, number] | null;
  /** After a load or a tab switch: the size class and the padding of the state shown. */
  refresh(): void;
  /** After a change: follows the document across the size threshold. */
  sync(): void;
  /** Where an element of the document starts, below the content's top, drawn or not. */
  topOf(element: HTMLElement): number;
  /** Draws the blocks around an element's block, so that it can be scrolled to. */
  reveal(element: HTMLElement): void;
  /** Draws every block (printing), or again only those near the view. */
  drawEverything(on: boolean): void;
}

const clampRange = (first: number, last: number, count: number): Range => [
  Math.max(0, Math.min(first, count - 1)),
  Math.max(0, Math.min(last, count - 1)),
];

/** The rank of the top-level block holding a position. */
export const rankAt = (doc: PmNode, pos: number): number => doc.resolve(Math.max(0, Math.min(pos, doc.content.size))).index(0);

const drawnDecoration = (from: number, to: number) => Decoration.node(from, to, { class: DRAWN_CLASS }, DRAWN_SPEC);

// The blocks of the range, and apart from it the blocks that hold the ends of the selection: a
// focused editor's selection must stay in drawn text. A block apart is drawn out of the flow, at
// the place its room would take, so the padding around the range stays as it is.
function decorate(doc: PmNode, range: Range, apart: Map<number, number>): DrawnDecorations {
  const decorations: Decoration[] = [];
  let pos = 0;
  const last = Math.max(range[1], ...apart.keys());
  for (let i = 0; i <= last && i < doc.childCount; i++) {
    const size = doc.child(i).nodeSize;
    if (i >= range[0] && i <= range[1]) decorations.push(drawnDecoration(pos, pos + size));
    else if (apart.has(i)) {
      decorations.push(Decoration.node(pos, pos + size, { class: `${DRAWN_CLASS} ${APART_CLASS}`, style: `top: ${apart.get(i)}px` }, DRAWN_SPEC));
    }
    pos += size;
  }
  return new DrawnDecorations(doc, decorations);
}

const same = (a: Range | null, b: Range | null): boolean => a === b || (!!a && !!b && a[0] === b[0] && a[1] === b[1]);

// The range a transaction leaves: the one asked for, or the one before it; moved to the caret's
// block when the caret leaves it, with the blocks of a screen around it (the margins follow).
function nextRange(tr: Transaction, before: Range | null, state: EditorState, old: EditorState, everything: boolean): Range | null {
  const { doc } = state;
  if (everything || !isLargeDocument(doc)) return null;
  const asked = tr.getMeta(renderWindowKey) as Range | undefined;
  let range = asked ? clampRange(asked[0], asked[1], doc.childCount) : before ? clampRange(before[0], before[1], doc.childCount) : drawnAround(0, doc.childCount, blockSizes(doc));
  if (tr.selectionSet || tr.docChanged || (!before && !asked)) {
    const head = rankAt(doc, state.selection.head);
    // A change away from a caret the view had left (a replace-all from the search bar) keeps
    // the range with the view: the caret's block is drawn apart.
    const away = !!before && tr.docChanged && !tr.scrolledIntoView && rankAt(old.doc, old.selection.head) === head;
    if ((head < range[0] || head > range[1]) && !away) range = drawnNear(head, doc.childCount, blockSizes(doc));
  }
  return range;
}

interface PluginHooks {
  /** The ranks of the blocks holding the ends of the selection outside the range, with their tops. */
  apart(state: EditorState, range: Range): Map<number, number>;
  view(editorView: EditorView): { update(view: EditorView, prev: EditorState): void; destroy(): void };
}

// Whether a change reaches outside the positions [from, to] of the document before it.
function changesOutside(tr: Transaction, span: [number, number]): boolean {
  let [from, to] = span;
  for (const map of tr.mapping.maps) {
    let outside = false;
    map.forEach((oldStart, oldEnd) => {
      if (oldStart < from || oldEnd > to) outside = true;
    });
    if (outside) return true;
    from = map.map(from, -1);
    to = map.map(to, 1);
  }
  return false;
}

function windowPlugin(hooks: PluginHooks): Plugin<WindowState> {
  const make = (state: EditorState, range: Range | null, apart: Map<number, number>, layout: number, everything: boolean): WindowState => ({
    range,
    decorations: range ? decorate(state.doc, range, apart) : null,
    apart: apart.size > 0,
    layout,
    everything,
  });
  const apartOf = (state: EditorState, range: Range | null) => (range ? hooks.apart(state, range) : new Map<number, number>());
  return new Plugin<WindowState>({
    key: renderWindowKey,
    state: {
      init: (_, state) => {
        const range = isLargeDocument(state.doc) ? drawnAround(rankAt(state.doc, state.selection.head), state.doc.childCount, blockSizes(state.doc)) : null;
        return make(state, range, apartOf(state, range), 0, false);
      },
      apply: (tr, value, old, state) => {
        const asked = tr.getMeta(EVERYTHING) as boolean | undefined;
        const everything = asked ?? value.everything;
        const range = nextRange(tr, value.range, state, old, everything);
        const kept = same(range, value.range) && everything === value.everything;
        if (kept && !tr.docChanged && !tr.selectionSet) return value;
        const apart = apartOf(state, range);
        // A selection that moves inside the range changes nothing drawn.
        if (kept && !tr.docChanged && !value.apart && !apart.size) return value;
        // The padding follows a change of the range or of the blocks outside it.
        let layout = value.layout;
        if (!kept) layout++;
        else if (tr.docChanged) {
          const outside = !range || value.apart || apart.size > 0 || old.doc.childCount !== state.doc.childCount || changesOutside(tr, blockRange(old.doc, range[0], range[1]));
          if (outside) layout++;
        }
        return make(state, range, apart, layout, everything);
      },
    },
    props: {
      // On the editor's element from the drawing that the range comes with: the rules that hide
      // the undrawn blocks hold before the editor first asks the page for a layout.
      attributes: (state): Record<string, string> => (renderWindowKey.getState(state)?.range ? { class: LARGE_CLASS } : {}),
      decorations: (state) => renderWindowKey.getState(state)?.decorations ?? DecorationSet.empty,
      // The browser would stop at the ends of the drawn blocks: the document's ends are the editor's.
      handleKeyDown: (view, event) => {
        if (!renderWindowKey.getState(view.state)?.range || !(event.ctrlKey || event.metaKey) || event.altKey) return false;
        if (event.key !== 'Home' && event.key !== 'End') return false;
        const { doc, selection } = view.state;
        const end = event.key === 'End' ? Selection.atEnd(doc) : Selection.atStart(doc);
        const next = event.shiftKey ? TextSelection.between(selection.$anchor, end.$head) : end;
        view.dispatch(view.state.tr.setSelection(next).scrollIntoView());
        return true;
      },
    },
    view: hooks.view,
  });
}

const BLOCK_MARGIN_PX = 10;
// The view rests once it has not moved for this long; idle time comes within this wait.
const REST_AFTER_SCROLL_MS = 150;
const REST_TIMEOUT_MS = 1000;
const DEFAULT_PX_PER_SIZE = 0.3;

export function createRenderWindow(editor: Editor, scroller: HTMLElement): RenderWindow {
  // Heights of blocks once drawn, by node: a block that was not edited keeps its node.
  const heights = new WeakMap<PmNode, number>();
  let measuredHeight = 0;
  let measuredSize = 0;
  let frameQueued = false;
  let restQueued = false;
  // When the view last moved, and whether heights were measured since the padding was set.
  let lastScroll = 0;
  let paddingStale = false;
  let printing = false;

  const content = () => editor.view.dom as HTMLElement;
  const stateRange = (state: EditorState = editor.state) => renderWindowKey.getState(state)?.range ?? null;

  // The blocks of a document as the sums need them, by rank: their sizes, and their heights
  // where known (NaN elsewhere), read once for each document.
  type Figures = { doc: PmNode; sizes: Float64Array; known: Float64Array };
  let figures: Figures | null = null;
  function figuresOf(doc: PmNode): Figures {
    if (figures?.doc === doc) return figures;
    const sizes = new Float64Array(doc.childCount);
    const known = new Float64Array(doc.childCount);
    doc.forEach((node, _, rank) => {
      sizes[rank] = node.nodeSize;
      known[rank] = heights.get(node) ?? NaN;
    });
    return (figures = { doc, sizes, known });
  }

  function rememberHeight(doc: PmNode, rank: number, height: number): void {
    const node = doc.child(rank);
    heights.set(node, height);
    measuredHeight += height - BLOCK_MARGIN_PX;
    measuredSize += node.nodeSize;
    if (figures?.doc === doc) figures.known[rank] = height;
  }

  // The room above each block, summed once for a document and the heights known: the outline
  // asks for the top of every heading at once, and the padding for two sums at each move.
  let roomAbove: { doc: PmNode; measuredSize: number; sums: Float64Array } | null = null;
  function roomsOf(doc: PmNode): Float64Array {
    if (roomAbove?.doc === doc && roomAbove.measuredSize === measuredSize) return roomAbove.sums;
    const { sizes, known } = figuresOf(doc);
    const perSize = measuredSize > 0 ? measuredHeight / measuredSize : DEFAULT_PX_PER_SIZE;
    const sums = roomAbove?.sums.length === sizes.length + 1 ? roomAbove.sums : new Float64Array(sizes.length + 1);
    for (let i = 0; i < sizes.length; i++) {
      const height = known[i];
      sums[i + 1] = sums[i] + (height === height ? height : BLOCK_MARGIN_PX + sizes[i] * perSize);
    }
    roomAbove = { doc, measuredSize, sums };
    return sums;
  }

  // The first rank in [lo, hi] whose block ends below the room `y`, by the sums of `roomsOf`;
  // `hi` when none does.
  function rankAtRoom(sums: Float64Array, y: number, lo: number, hi: number): number {
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sums[mid + 1] > y) hi = mid;
      else lo = mid + 1;
    }
    return Math.max(0, hi);
  }

  // Room of the blocks of ranks [from, to).
  function room(doc: PmNode, from: number, to: number): number {
    const sums = roomsOf(doc);
    const clamp = (rank: number) => Math.max(0, Math.min(rank, doc.childCount));
    return Math.max(0, sums[clamp(to)] - sums[clamp(from)]);
  }

  // The element of a drawn block, when the view's children are the document's blocks in order.
  function blockElement(doc: PmNode, rank: number): HTMLElement | null {
    const el = content().children[rank] as (HTMLElement & { pmViewDesc?: { node?: PmNode } }) | undefined;
    return el && el.pmViewDesc?.node === doc.child(rank) ? el : null;
  }

  const offsetIn = (el: Element): number => el.getBoundingClientRect().top - content().getBoundingClientRect().top;
  // The view's top, below the content's top.
  const viewTopIn = (): number => scroller.getBoundingClientRect().top + scroller.clientTop - content().getBoundingClientRect().top;
  // The anchor of a range move under way, kept through the editor's update.
  let pendingAnchor: { el: HTMLElement; top: number } | null = null;

  // The drawn block at the view's top and its place on screen, to keep it there across a change.
  function viewAnchor(): { el: HTMLElement; top: number } | null {
    const { doc } = editor.state;
    const range = stateRange();
    if (!range || !scroller.isConnected) return null;
    const el = blockElement(doc, Math.max(range[0], Math.min(range[1], rankAtHeight(Math.max(0, viewTopIn())))));
    return el && el.getClientRects().length ? { el, top: el.getBoundingClientRect().top } : null;
  }

  function keepAnchor(anchor: { el: HTMLElement; top: number } | null): void {
    if (!anchor || !anchor.el.isConnected || !anchor.el.getClientRects().length) return;
    const shift = anchor.el.getBoundingClientRect().top - anchor.top;
    if (Math.abs(shift) >= 1) scroller.scrollTop += shift;
  }

  function applyPadding(state: EditorState, anchor: { el: HTMLElement; top: number } | null = null): void {
    paddingStale = false;
    const dom = content();
    const range = stateRange(state);
    const large = !!range && !printing;
    scroller.classList.toggle(LARGE_CLASS, !!range);
    if (!large) {
      dom.style.removeProperty('padding-top');
      dom.style.removeProperty('padding-bottom');
      return;
    }
    const { doc } = state;
    const top = `${room(doc, 0, range[0])}px`;
    const bottom = `calc(60vh + ${room(doc, range[1] + 1, doc.childCount)}px)`;
    if (dom.style.paddingTop === top && dom.style.paddingBottom === bottom) return;
    dom.style.paddingTop = top;
    dom.style.paddingBottom = bottom;
    keepAnchor(anchor);
  }

  // Remembers the heights of the drawn blocks not measured yet, from the distance between
  // consecutive tops; whether it learned any.
  function learnHeights(): boolean {
    const { doc } = editor.state;
    const range = stateRange();
    if (!range) return false;
    let learned = false;
    for (let i = range[0]; i < range[1]; i++) {
      const node = doc.child(i);
      if (heights.has(node)) continue;
      const el = blockElement(doc, i);
      const next = el && blockElement(doc, i + 1);
      if (!el || !next) continue;
      const height = next.offsetTop - el.offsetTop;
      if (height < 0) continue;
      rememberHeight(doc, i, height);
      learned = true;
    }
    return learned;
  }

  // The rank of the block at a height below the content's top: among the drawn blocks by their
  // layout, elsewhere by the remembered and estimated heights.
  function rankAtHeight(y: number): number {
    const { doc } = editor.state;
    const range = stateRange();
    const first = range && blockElement(doc, range[0]);
    const last = range && blockElement(doc, range[1]);
    const sums = roomsOf(doc);
    if (!range || !first || !last) return rankAtRoom(sums, y, 0, doc.childCount - 1);
    const drawnTop = offsetIn(first);
    const drawnBottom = offsetIn(last) + last.offsetHeight;
    if (y < drawnTop) return rankAtRoom(sums, y - drawnTop + sums[range[0]], 0, range[0] - 1);
    if (y >= drawnBottom) return rankAtRoom(sums, y - drawnBottom + sums[range[1] + 1], range[1] + 1, doc.childCount - 1);
    let lo = range[0];
    let hi = range[1];
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      const el = blockElement(doc, mid);
      if (el && offsetIn(el) <= y) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // Moves the range a step toward the view (see nextDrawn), a drawn block in view keeping its
  // place on screen, after remembering the heights of the blocks drawn since; whether it moved.
  function moveRange(step: DrawnStep): boolean {
    const range = stateRange();
    if (!range || printing || !scroller.isConnected) return false;
    if (learnHeights()) paddingStale = true;
    const anchor = viewAnchor();
    const viewTop = Math.max(0, viewTopIn());
    const view: Range = [rankAtHeight(viewTop), rankAtHeight(viewTop + scroller.clientHeight)];
    const { doc } = editor.state;
    const next = nextDrawn(range, view, doc.childCount, step, blockSizes(doc));
    if (same(next, range)) return false;
    pendingAnchor = anchor;
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, next).setMeta('addToHistory', false));
    pendingAnchor = null;
    return true;
  }

  // Once per frame while the view moves, and in the frame after a move: a few blocks at most.
  function follow(): void {
    frameQueued = false;
    if (!moveRange(FRAME_STEP)) queueRest();
  }

  function schedule(): void {
    if (frameQueued) return;
    frameQueued = true;
    requestAnimationFrame(follow);
  }

  // While the view rests, in idle time: the margins grow to their full size a step at a time,
  // and the padding takes in the heights measured meanwhile (it would lay out every drawn block
  // again in a frame of its own while scrolling).
  function queueRest(): void {
    if (restQueued) return;
    restQueued = true;
    whenIdle(rest, REST_TIMEOUT_MS);
  }

  function rest(): void {
    restQueued = false;
    if (!stateRange()) return;
    if (performance.now() - lastScroll < REST_AFTER_SCROLL_MS) {
      queueRest();
      return;
    }
    if (!moveRange(IDLE_STEP) && paddingStale) applyPadding(editor.state, viewAnchor());
  }

  function onScroll(): void {
    lastScroll = performance.now();
    schedule();
  }

  // After a load: from the frame after the first drawing.
  function scheduleLater(): void {
    requestAnimationFrame(schedule);
  }

  // The rank of each block's element, read once after a drawing: the outline asks for the
  // top of every heading at once.
  let blockRanks: Map<Element, number> | null = null;

  let shownRange: Range | null = null;
  function shown(state: EditorState): void {
    const range = stateRange(state);
    if (same(range, shownRange)) return;
    shownRange = range;
    // The search highlights follow the drawn range.
    const searchRange = range ? blockRange(state.doc, range[0], range[1]) : null;
    queueMicrotask(() => editor.commands.setSearchShown(searchRange));
  }

  function apartEnds(state: EditorState, range: Range): Map<number, number> {
    const { doc, selection } = state;
    const apart = new Map<number, number>();
    for (const end of [selection.anchor, selection.head]) {
      const rank = rankAt(doc, end);
      if ((rank < range[0] || rank > range[1]) && !apart.has(rank)) apart.set(rank, room(doc, 0, rank));
    }
    return apart;
  }

  editor.registerPlugin(
    windowPlugin({ apart: apartEnds, view: () => ({
      update: (view, prev) => {
        blockRanks = null;
        const range = stateRange(view.state);
        // A redrawn block that held the selection of a blurred editor leaves the browser's
        // selection between blocks that are not drawn, which the browser then searches through
        // for a place to show it: the editor puts its selection back when it gets the focus.
        if (range && view.state.doc !== prev.doc && !view.hasFocus()) {
          const selection = document.getSelection();
          if (selection?.rangeCount && view.dom.contains(selection.anchorNode)) selection.removeAllRanges();
        }
        const now = renderWindowKey.getState(view.state);
        const before = renderWindowKey.getState(prev);
        if (now?.layout !== before?.layout || !range !== !stateRange(prev)) applyPadding(view.state, pendingAnchor);
        // The next frame measures the blocks drawn and grows the margins.
        if (range && !same(range, stateRange(prev))) schedule();
        // Below the size of a large document, the blocks left empty are built again; a document
        // put back with the drawing it had when its tab was left has none.
        if (!range && stateRange(prev) && !renderWindowKey.getState(view.state)?.everything && !isDrawnAsLeft(view.state.doc)) {
          queueMicrotask(() => undrawn.redraw());
        }
        shown(view.state);
      },
      destroy: () => undefined,
    }) }),
  );

  const undrawn = installUndrawnBlocks(editor.view, (state) => !!stateRange(state));

  // The range drawn before every block was, to come back to the same view.
  let rangeBeforeAll: Range | null = null;
  function drawEverything(on: boolean): void {
    const now = renderWindowKey.getState(editor.state);
    if (!now || now.everything === on) return;
    if (on) rangeBeforeAll = now.range;
    const tr = editor.state.tr.setMeta(EVERYTHING, on).setMeta('addToHistory', false);
    if (!on && rangeBeforeAll) tr.setMeta(renderWindowKey, rangeBeforeAll);
    editor.view.dispatch(tr);
    // Either way, blocks whose decorations stay as they were are built again.
    undrawn.redraw();
  }

  scroller.addEventListener('scroll', onScroll, { passive: true });
  window.addEventListener('beforeprint', () => {
    printing = true;
    drawEverything(true);
    applyPadding(editor.state);
  });
  window.addEventListener('afterprint', () => {
    printing = false;
    drawEverything(false);
    applyPadding(editor.state);
  });

  function rankOf(element: HTMLElement): number {
    let block: Element | null = element;
    while (block && block.parentElement !== content()) block = block.parentElement;
    if (!block) return -1;
    if (!blockRanks) {
      blockRanks = new Map();
      let rank = 0;
      for (let el = content().firstElementChild; el; el = el.nextElementSibling) blockRanks.set(el, rank++);
    }
    return blockRanks.get(block) ?? -1;
  }

  return {
    range: () => {
      const range = stateRange();
      return range ? [range[0] + 1, range[1] + 1] : null;
    },
    refresh: () => {
      applyPadding(editor.state);
      shown(editor.state);
      if (stateRange()) scheduleLater();
    },
    sync: () => {
      applyPadding(editor.state);
    },
    topOf: (element) => {
      if (element.getClientRects().length) return offsetIn(element);
      const rank = rankOf(element);
      return rank < 0 ? 0 : room(editor.state.doc, 0, rank);
    },
    reveal: (element) => {
      if (element.getClientRects().length) return;
      const rank = rankOf(element);
      if (rank < 0) return;
      editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, drawnNear(rank, editor.state.doc.childCount, blockSizes(editor.state.doc))).setMeta('addToHistory', false));
    },
    drawEverything,
  };
}
