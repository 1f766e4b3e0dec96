// Large documents: the page draws only the top-level blocks near the view.
//
// A block off screen is not laid out at all: it is an empty element, hidden, whose content is
// built only when it comes near the view (print draws every block first). The room it would
// take is kept as padding above and below the drawn blocks, so the scroll bar and the scroll
// position stay where they would be. Heights of blocks that were drawn
// are remembered by node; the others are estimated from their size. The drawn range lives in
// the editor's state: node decorations mark its blocks, so moving it restyles only the blocks
// that come or go, and the caret's block is always drawn. The range follows the view once per
// frame while scrolling, and a drawn block in view keeps its place on screen when it moves.
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type DecorationSource, type EditorView } from '@tiptap/pm/view';
import type { Mapping } from '@tiptap/pm/transform';
import type { Node as PmNode } from '@tiptap/pm/model';
import { DRAWN_AFTER, DRAWN_BEFORE, blockRange, isLargeDocument } from '../util/large-doc';
import { DRAWN_SPEC, installUndrawnBlocks } from './undrawn-blocks';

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
  decorations: DecorationSet;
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

const around = (rank: number, count: number): Range => clampRange(rank - DRAWN_BEFORE, rank + DRAWN_AFTER, count);

/** The rank of the top-level block holding a position. */
export const rankAt = (doc: PmNode, pos: number): number => doc.resolve(Math.max(0, Math.min(pos, doc.content.size))).index(0);

const drawnDecoration = (from: number, to: number) => Decoration.node(from, to, { class: DRAWN_CLASS }, DRAWN_SPEC);

// The blocks of the range, and apart from it the blocks that hold the ends of the selection: a
// focused editor's selection must stay in drawn text. A block apart is drawn out of the flow, at
// the place its room would take, so the padding around the range stays as it is.
function decorate(doc: PmNode, range: Range, apart: Map<number, number>): DecorationSet {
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
  return DecorationSet.create(doc, decorations);
}

const same = (a: Range | null, b: Range | null): boolean => a === b || (!!a && !!b && a[0] === b[0] && a[1] === b[1]);

// The range a transaction leaves: the one asked for, or the one before it; moved to the caret's
// block when the caret leaves it.
function nextRange(tr: Transaction, before: Range | null, state: EditorState, old: EditorState, everything: boolean): Range | null {
  const { doc } = state;
  if (everything || !isLargeDocument(doc)) return null;
  const asked = tr.getMeta(renderWindowKey) as Range | undefined;
  let range = asked ? clampRange(asked[0], asked[1], doc.childCount) : before ? clampRange(before[0], before[1], doc.childCount) : around(0, doc.childCount);
  if (tr.selectionSet || tr.docChanged || (!before && !asked)) {
    const head = rankAt(doc, state.selection.head);
    // A change away from a caret the view had left (a replace-all from the search bar) keeps
    // the range with the view: the caret's block is drawn apart.
    const away = !!before && tr.docChanged && !tr.scrolledIntoView && rankAt(old.doc, old.selection.head) === head;
    if ((head < range[0] || head > range[1]) && !away) range = around(head, doc.childCount);
  }
  return range;
}

// What the editor's drawing asks of a decoration source besides its public interface.
interface SetInternals {
  eq(other: unknown): boolean;
  locals(node: PmNode): readonly Decoration[];
  localsInner(node: PmNode): readonly Decoration[];
}

// The drawn blocks' decorations are node decorations of top-level blocks only, and none reaches
// inside a block. The editor asks each of the document's blocks for the decorations inside it,
// which a plain set answers by looking through all of its own: here the answer is known.
class TopLevelDecorations implements DecorationSource {
  constructor(readonly set: DecorationSet) {}
  // Read by the editor when this source is grouped with other plugins' decorations.
  get members(): DecorationSource[] {
    return [this];
  }
  map(mapping: Mapping, node: PmNode): DecorationSource {
    return topLevel(this.set.map(mapping, node));
  }
  forChild(): DecorationSource {
    return DecorationSet.empty;
  }
  forEachSet(f: (set: DecorationSet) => void): void {
    f(this.set);
  }
  eq(other: unknown): boolean {
    return other instanceof TopLevelDecorations && (other.set === this.set || (this.set as unknown as SetInternals).eq(other.set));
  }
  locals(node: PmNode): readonly Decoration[] {
    return (this.set as unknown as SetInternals).locals(node);
  }
  localsInner(node: PmNode): readonly Decoration[] {
    return (this.set as unknown as SetInternals).localsInner(node);
  }
}

const sources = new WeakMap<DecorationSet, TopLevelDecorations>();
function topLevel(set: DecorationSet): TopLevelDecorations {
  let source = sources.get(set);
  if (!source) sources.set(set, (source = new TopLevelDecorations(set)));
  return source;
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

// While typing in the range, the decorations are mapped; the blocks a change added to the range
// are marked and those it pushed out are not, so the drawn blocks are exactly the range's.
function followChange(decorations: DecorationSet, tr: Transaction, doc: PmNode, range: Range): DecorationSet {
  let set = decorations.map(tr.mapping, doc);
  const [from, to] = blockRange(doc, range[0], range[1]);
  const marked = new Set(set.find(from, to).map((d) => d.from));
  const missing: Decoration[] = [];
  let pos = from;
  for (let i = range[0]; i <= range[1]; i++) {
    const size = doc.child(i).nodeSize;
    if (!marked.has(pos)) missing.push(drawnDecoration(pos, pos + size));
    pos += size;
  }
  const extra = set.find().filter((d) => d.from < from || d.to > to);
  if (extra.length) set = set.remove(extra);
  return missing.length ? set.add(doc, missing) : set;
}

function windowPlugin(hooks: PluginHooks): Plugin<WindowState> {
  const make = (state: EditorState, range: Range | null, layout: number, everything: boolean): WindowState => {
    const apart = range ? hooks.apart(state, range) : new Map<number, number>();
    return { range, decorations: range ? decorate(state.doc, range, apart) : DecorationSet.empty, apart: apart.size > 0, layout, everything };
  };
  return new Plugin<WindowState>({
    key: renderWindowKey,
    state: {
      init: (_, state) => make(state, isLargeDocument(state.doc) ? around(rankAt(state.doc, state.selection.head), state.doc.childCount) : null, 0, false),
      apply: (tr, value, old, state) => {
        const asked = tr.getMeta(EVERYTHING) as boolean | undefined;
        const everything = asked ?? value.everything;
        const range = nextRange(tr, value.range, state, old, everything);
        const kept = same(range, value.range) && everything === value.everything;
        if (kept && !tr.docChanged && !tr.selectionSet) return value;
        if (!range || !kept || value.apart || hooks.apart(state, range).size) {
          const layout = kept && !tr.docChanged ? value.layout : value.layout + 1;
          return make(state, range, layout, everything);
        }
        if (!tr.docChanged) return value;
        const outside = old.doc.childCount !== state.doc.childCount || changesOutside(tr, blockRange(old.doc, range[0], range[1]));
        return { ...value, decorations: followChange(value.decorations, tr, state.doc, range), layout: value.layout + (outside ? 1 : 0) };
      },
    },
    props: {
      // On the editor's element from the drawing that the range comes with: the rules that hide
      // the undrawn blocks hold before the editor first asks the page for a layout.
      attributes: (state): Record<string, string> => (renderWindowKey.getState(state)?.range ? { class: LARGE_CLASS } : {}),
      decorations: (state) => {
        const set = renderWindowKey.getState(state)?.decorations;
        return set && set !== DecorationSet.empty ? topLevel(set) : DecorationSet.empty;
      },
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
const DEFAULT_PX_PER_SIZE = 0.3;

export function createRenderWindow(editor: Editor, scroller: HTMLElement): RenderWindow {
  // Heights of blocks once drawn, by node: a block that was not edited keeps its node.
  const heights = new WeakMap<PmNode, number>();
  let measuredHeight = 0;
  let measuredSize = 0;
  let frameQueued = false;
  let measureQueued = false;
  let printing = false;

  const content = () => editor.view.dom as HTMLElement;
  const stateRange = (state: EditorState = editor.state) => renderWindowKey.getState(state)?.range ?? null;

  function estimate(node: PmNode): number {
    const known = heights.get(node);
    if (known !== undefined) return known;
    const perSize = measuredSize > 0 ? measuredHeight / measuredSize : DEFAULT_PX_PER_SIZE;
    return BLOCK_MARGIN_PX + node.nodeSize * perSize;
  }

  // Room of the blocks of ranks [from, to).
  function room(doc: PmNode, from: number, to: number): number {
    let sum = 0;
    for (let i = Math.max(0, from); i < Math.min(to, doc.childCount); i++) sum += estimate(doc.child(i));
    return sum;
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

  // Remembers the heights of the drawn blocks, from the distance between consecutive tops.
  function measure(): void {
    measureQueued = false;
    const { doc } = editor.state;
    const range = stateRange();
    if (!range) return;
    const anchor = viewAnchor();
    let previous: { node: PmNode; top: number } | null = null;
    for (let i = range[0]; i <= range[1] + 1 && i <= doc.childCount; i++) {
      const el = i < doc.childCount ? blockElement(doc, i) : null;
      const top: number = el ? el.offsetTop : previous ? previous.top + estimate(previous.node) : 0;
      if (previous && el) {
        const height = top - previous.top;
        if (height >= 0 && !heights.has(previous.node)) {
          heights.set(previous.node, height);
          measuredHeight += height - BLOCK_MARGIN_PX;
          measuredSize += previous.node.nodeSize;
        }
      }
      previous = el ? { node: doc.child(i), top } : null;
    }
    applyPadding(editor.state, anchor);
  }

  function queueMeasure(): void {
    if (measureQueued) return;
    measureQueued = true;
    requestAnimationFrame(() => requestAnimationFrame(measure));
  }

  // The rank of the block at a height below the content's top: among the drawn blocks by their
  // layout, elsewhere by the remembered and estimated heights.
  function rankAtHeight(y: number): number {
    const { doc } = editor.state;
    const range = stateRange();
    const first = range && blockElement(doc, range[0]);
    const last = range && blockElement(doc, range[1]);
    if (!range || !first || !last) {
      let sum = 0;
      for (let i = 0; i < doc.childCount; i++) {
        sum += estimate(doc.child(i));
        if (sum > y) return i;
      }
      return doc.childCount - 1;
    }
    const drawnTop = offsetIn(first);
    const drawnBottom = offsetIn(last) + last.offsetHeight;
    if (y < drawnTop) {
      let top = drawnTop;
      for (let i = range[0] - 1; i > 0; i--) {
        top -= estimate(doc.child(i));
        if (top <= y) return i;
      }
      return 0;
    }
    if (y >= drawnBottom) {
      let bottom = drawnBottom;
      for (let i = range[1] + 1; i < doc.childCount; i++) {
        bottom += estimate(doc.child(i));
        if (bottom > y) return i;
      }
      return doc.childCount - 1;
    }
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

  // Moves the drawn range to the view when the view nears its ends; a drawn block in view keeps
  // its place on screen.
  function follow(): void {
    frameQueued = false;
    const range = stateRange();
    if (!range || printing) return;
    const { doc } = editor.state;
    const viewTop = viewTopIn();
    const screen = scroller.clientHeight;
    const first = blockElement(doc, range[0]);
    const last = blockElement(doc, range[1]);
    if (first && last) {
      const drawnTop = offsetIn(first);
      const drawnBottom = offsetIn(last) + last.offsetHeight;
      const nearTop = range[0] > 0 && viewTop - drawnTop < screen;
      const nearBottom = range[1] < doc.childCount - 1 && drawnBottom - (viewTop + screen) < screen;
      if (!nearTop && !nearBottom) return;
    }
    const rank = rankAtHeight(Math.max(0, viewTop));
    const next = around(rank, doc.childCount);
    if (same(next, range)) return;
    pendingAnchor = viewAnchor();
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, next).setMeta('addToHistory', false));
    pendingAnchor = null;
  }

  function schedule(): void {
    if (frameQueued) return;
    frameQueued = true;
    requestAnimationFrame(follow);
  }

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
        if (range && !same(range, stateRange(prev))) queueMeasure();
        // Below the size of a large document, the blocks left empty are built again.
        if (!range && stateRange(prev) && !renderWindowKey.getState(view.state)?.everything) queueMicrotask(() => undrawn.redraw());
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

  scroller.addEventListener('scroll', schedule, { passive: true });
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
    return block ? Array.prototype.indexOf.call(content().children, block) : -1;
  }

  return {
    range: () => {
      const range = stateRange();
      return range ? [range[0] + 1, range[1] + 1] : null;
    },
    refresh: () => {
      applyPadding(editor.state);
      shown(editor.state);
      if (stateRange()) queueMeasure();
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
      editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, around(rank, editor.state.doc.childCount)).setMeta('addToHistory', false));
    },
    drawEverything,
  };
}
