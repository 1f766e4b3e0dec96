// Large documents: the page draws only the top-level blocks near the view, and of a list or
// quote too long to be drawn whole (see drawn-units) only the items near the view: what follows
// says "block" for either, the units the drawn range counts.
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
// on screen when the range moves. The room of a list's undrawn items is kept as padding on the
// list's element.
import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import type { Node as PmNode } from '@tiptap/pm/model';
import { EDIT_STEP, FRAME_STEP, IDLE_STEP, KEEP_DRAWN_RANGE, drawnAround, drawnNear, isLargeDocument, nextDrawn, type DrawnStep } from '../util/large-doc';
import { blockAt, isSplitRank, unitAt, unitRange, unitSizes, unitsOf, type Units } from '../util/drawn-units';
import { afterPaint, whenIdle } from '../util/idle';
import { inputPending } from '../util/idle-slices';
import { DRAWN_PART_SPEC, DRAWN_SPEC, DrawnDecorations, installUndrawnBlocks } from './undrawn-blocks';
import { isDrawnAsLeft } from './kept-drawings';
import { insertTypedText } from './typed-text';

export { LARGE_DOCUMENT_BLOCKS } from '../util/large-doc';

/** The class of the blocks drawn in a large document. */
export const DRAWN_CLASS = 'drawn';
/** The class of a large document's editor element (and of its scroller). */
export const LARGE_CLASS = 'large-doc';
/** Also the class of a drawn block outside the range: it holds an end of the selection. */
export const APART_CLASS = 'drawn-apart';
/** Also the class of a top-level block drawn by its items. */
export const PART_CLASS = 'drawn-part';

type Range = [number, number];
type ViewElement = HTMLElement & { pmViewDesc?: { node?: PmNode } };

interface WindowState {
  /** Ranks (from 0) of the first and last drawn unit; null when every block is drawn. */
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
  /** The drawn range, as first and last unit (from 1); null when every block is drawn. */
  range(): [number, number] | null;
  /** After a load or a tab switch: the size class and the padding of the state shown. */
  refresh(): void;
  /** After a change: follows the document across the size threshold. */
  sync(): void;
  /**
   * Where an element of the document starts, below the content's top, drawn or not; `pos`,
   * where its node starts, places a node inside an undrawn block drawn by its items.
   */
  topOf(element: HTMLElement, pos?: number): number;
  /** Draws the blocks around an element's block (or `pos`'s item), so that it can be scrolled to. */
  reveal(element: HTMLElement, pos?: number): void;
  /** Draws every block (printing), or again only those near the view. */
  drawEverything(on: boolean): void;
}

const clampRange = (first: number, last: number, count: number): Range => [
  Math.max(0, Math.min(first, count - 1)),
  Math.max(0, Math.min(last, count - 1)),
];

/** The rank of the top-level block holding a position. */
export const rankAt = (doc: PmNode, pos: number): number => doc.resolve(Math.max(0, Math.min(pos, doc.content.size))).index(0);

type Marked = { from: number; to: number; attrs: Record<string, string>; spec: object };

const mark = (from: number, to: number, cls: string, spec: object, more: Record<string, string> = {}): Marked => ({ from, to, attrs: { ...more, class: cls }, spec });
const apartMark = (from: number, to: number, cls: string, spec: object, top: number, more: Record<string, string> = {}): Marked =>
  mark(from, to, `${cls} ${APART_CLASS}`, spec, { ...more, style: `top: ${top}px` });
const decoration = (m: Marked, shift = 0) => Decoration.node(m.from + shift, m.to + shift, m.attrs, m.spec);

/** Where a unit drawn apart goes: its top below the content's top, and its block's. */
export interface ApartPlace {
  top: number;
  blockTop: number;
}

// The items of a block drawn by its items: those of the range, and apart from it those that hold
// an end of the selection (out of the flow of their list, or of the list drawn apart itself).
// Positions from the block's content start. An ordered list's hidden items are not counted by
// the browser: each drawn item carries its number.
function markItems(doc: PmNode, rank: number, range: Range, apart: Map<number, ApartPlace>, listApart: boolean): Marked[] {
  const units = unitsOf(doc);
  const block = doc.child(rank);
  const first = units.firsts[rank];
  const base = units.starts[first];
  const start = block.type.name === 'orderedList' ? Number(block.attrs.start ?? 1) : null;
  const marked: Marked[] = [];
  for (let u = first; u < units.firsts[rank + 1]; u++) {
    const from = units.starts[u] - base;
    const to = from + units.nodes[u].nodeSize;
    const number: Record<string, string> = start === null ? {} : { value: String(start + u - first) };
    const place = apart.get(u);
    if (u >= range[0] && u <= range[1]) marked.push(mark(from, to, DRAWN_CLASS, DRAWN_SPEC, number));
    else if (place) marked.push(apartMark(from, to, DRAWN_CLASS, DRAWN_SPEC, listApart ? place.top - place.blockTop : place.top, number));
  }
  return marked;
}

// The blocks of the range, and apart from it the blocks that hold the ends of the selection: a
// focused editor's selection must stay in drawn text. A block apart is drawn out of the flow, at
// the place its room would take, so the padding around the range stays as it is. A block drawn
// by its items is marked as such, and its items inside it.
function decorate(doc: PmNode, range: Range, apart: Map<number, ApartPlace>): DrawnDecorations {
  const units = unitsOf(doc);
  const blockTops = new Map<number, number>();
  for (let r = units.blocks[range[0]]; r <= units.blocks[range[1]]; r++) blockTops.set(r, 0);
  for (const [unit, place] of apart) blockTops.set(units.blocks[unit], place.blockTop);
  const list: Decoration[] = [];
  const all: Decoration[] = [];
  const inner = new Map<number, DrawnDecorations>();
  for (const rank of [...blockTops.keys()].sort((a, b) => a - b)) {
    const first = units.firsts[rank];
    const size = doc.child(rank).nodeSize;
    const split = isSplitRank(units, rank);
    const pos = split ? units.starts[first] - 1 : units.starts[first];
    const inRange = units.firsts[rank + 1] - 1 >= range[0] && first <= range[1];
    const spec = split ? DRAWN_PART_SPEC : DRAWN_SPEC;
    const cls = split ? `${DRAWN_CLASS} ${PART_CLASS}` : DRAWN_CLASS;
    const own = decoration(inRange ? mark(pos, pos + size, cls, spec) : apartMark(pos, pos + size, cls, spec, blockTops.get(rank)!));
    list.push(own);
    all.push(own);
    if (!split) continue;
    const items = markItems(doc, rank, range, apart, !inRange);
    inner.set(pos, new DrawnDecorations(doc.child(rank), items.map((m) => decoration(m))));
    all.push(...items.map((m) => decoration(m, pos + 1)));
  }
  return new DrawnDecorations(doc, list, inner, all);
}

const same = (a: Range | null, b: Range | null): boolean => a === b || (!!a && !!b && a[0] === b[0] && a[1] === b[1]);

// The range a transaction leaves: the one asked for, or the one before it; moved to the caret's
// block when the caret leaves it, with the blocks of a screen around it (the margins follow).
// Units a change may add to the range: the few of a key press (an Enter, a pasted line), not
// those of a long text pasted, which is drawn as the view reaches it.
const KEPT_GROWTH = 8;

// The range after a change: the units drawn before it stay drawn, with those it puts among
// them. An Enter neither leaves the last unit undrawn nor moves the padding; a Backspace that
// joins two blocks draws none anew.
function keptRange(tr: Transaction, before: Range, oldDoc: PmNode, doc: PmNode): Range {
  return (tr.docChanged && mappedRange(tr, before, oldDoc, doc)) || clampRange(before[0], before[1], unitsOf(doc).count);
}

// The units the range's text is in after a change; null where the change took it away or put
// in more than a key press does.
function mappedRange(tr: Transaction, before: Range, oldDoc: PmNode, doc: PmNode): Range | null {
  const [from, to] = unitRange(oldDoc, before[0], before[1]);
  const start = tr.mapping.map(from, 1);
  const end = tr.mapping.map(to, -1);
  if (end <= start) return null;
  const kept = clampRange(unitAt(doc, start), unitAt(doc, end - 1), unitsOf(doc).count);
  return kept[1] - kept[0] <= before[1] - before[0] + KEPT_GROWTH ? kept : null;
}

// Whether a change left the padding as it was: made inside the range, which holds the same
// units as before with those the change put among them, none drawn apart. The units around
// the range are the same nodes, whose room is the same (an Enter, a joining Backspace).
function changedWithin(tr: Transaction, before: WindowState, range: Range | null, apart: boolean, old: EditorState, state: EditorState): boolean {
  if (!range || !before.range || before.apart || apart) return false;
  const mapped = mappedRange(tr, before.range, old.doc, state.doc);
  return !!mapped && same(mapped, range) && !changesOutside(tr, unitRange(old.doc, before.range[0], before.range[1]));
}

function nextRange(tr: Transaction, before: Range | null, state: EditorState, old: EditorState, everything: boolean): Range | null {
  const { doc } = state;
  if (everything || !isLargeDocument(doc)) return null;
  const { count } = unitsOf(doc);
  const asked = tr.getMeta(renderWindowKey) as Range | undefined;
  let range = asked ? clampRange(asked[0], asked[1], count) : before ? keptRange(tr, before, old.doc, doc) : drawnAround(0, count, unitSizes(doc));
  if (tr.selectionSet || tr.docChanged || (!before && !asked)) {
    const head = unitAt(doc, state.selection.head);
    // A change away from a caret the view had left (a replace-all from the search bar) keeps
    // the range with the view: the caret's block is drawn apart.
    const away = (!!before && tr.docChanged && !tr.scrolledIntoView && unitAt(old.doc, old.selection.head) === head) || tr.getMeta(KEEP_DRAWN_RANGE) === true;
    if ((head < range[0] || head > range[1]) && !away) range = drawnNear(head, count, unitSizes(doc));
  }
  return range;
}

interface PluginHooks {
  /** The units holding the ends of the selection outside the range, with their places. */
  apart(state: EditorState, range: Range): Map<number, ApartPlace>;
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
  const make = (state: EditorState, range: Range | null, apart: Map<number, ApartPlace>, layout: number, everything: boolean): WindowState => ({
    range,
    decorations: range ? decorate(state.doc, range, apart) : null,
    apart: apart.size > 0,
    layout,
    everything,
  });
  const apartOf = (state: EditorState, range: Range | null) => (range ? hooks.apart(state, range) : new Map<number, ApartPlace>());
  return new Plugin<WindowState>({
    key: renderWindowKey,
    state: {
      init: (_, state) => {
        const { doc } = state;
        const range = isLargeDocument(doc) ? drawnAround(unitAt(doc, state.selection.head), unitsOf(doc).count, unitSizes(doc)) : null;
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
        const within = tr.docChanged && everything === value.everything && changedWithin(tr, value, range, apart.size > 0, old, state);
        const layout = (tr.docChanged || !kept) && !within ? value.layout + 1 : value.layout;
        return make(state, range, apart, layout, everything);
      },
    },
    props: {
      // On the editor's element from the drawing that the range comes with: the rules that hide
      // the undrawn blocks hold before the editor first asks the page for a layout.
      attributes: (state): Record<string, string> => (renderWindowKey.getState(state)?.range ? { class: LARGE_CLASS } : {}),
      decorations: (state) => renderWindowKey.getState(state)?.decorations ?? DecorationSet.empty,
      handleDOMEvents: {
        beforeinput: (view, event) => !!renderWindowKey.getState(view.state)?.range && insertTypedText(view, event as InputEvent),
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
// Between the items of a list: their paragraphs' margins.
const ITEM_MARGIN_PX = 4;
// The view rests once it has not moved, and no key was pressed, for this long; idle time comes
// within this wait.
const REST_AFTER_SCROLL_MS = 150;
const REST_TIMEOUT_MS = 1000;
const DEFAULT_PX_PER_SIZE = 0.3;

/**
 * The unit holding a position, as `unitAt` finds it, by halving the units' starts: resolving a
 * position walks the blocks before it, which for every heading of a long document adds up.
 */
export function unitAtPos(doc: PmNode, pos: number): number {
  const units = unitsOf(doc);
  if (!units.count) return 0;
  const at = Math.max(0, Math.min(pos, doc.content.size));
  const { rank } = blockAt(doc, at);
  let first = units.firsts[rank];
  let last = units.firsts[rank + 1] - 1;
  // Within a split block, the last item starting at or before it; the first at the block's opening.
  while (first < last) {
    const mid = (first + last + 1) >> 1;
    if (units.starts[mid] <= at) first = mid;
    else last = mid - 1;
  }
  return first;
}

// Whether a unit is drawn: in the range, or apart from it for an end of the selection.
function isDrawnUnit(state: EditorState, range: Range, unit: number): boolean {
  if (unit >= range[0] && unit <= range[1]) return true;
  const { doc, selection } = state;
  return unit === unitAtPos(doc, selection.anchor) || unit === unitAtPos(doc, selection.head);
}

/** How many units two lists share at their start, and after that at their end. */
function sharedEnds(before: readonly PmNode[], after: readonly PmNode[]): [number, number] {
  const shared = Math.min(before.length, after.length);
  let head = 0;
  while (head < shared && before[head] === after[head]) head++;
  let tail = 0;
  while (tail < shared - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
  return [head, tail];
}

export function createRenderWindow(editor: Editor, scroller: HTMLElement): RenderWindow {
  // Heights of blocks once drawn, by node: a block that was not edited keeps its node.
  const heights = new WeakMap<PmNode, number>();
  let measuredHeight = 0;
  let measuredSize = 0;
  let frameQueued = false;
  let restQueued = false;
  let editedSinceFollow = false;
  // When the view last moved or a key was last pressed, and whether heights were measured since
  // the padding was set.
  let lastInput = 0;
  let paddingStale = false;
  let printing = false;

  const content = () => editor.view.dom as HTMLElement;
  const stateRange = (state: EditorState = editor.state) => renderWindowKey.getState(state)?.range ?? null;

  // The units of a document as the sums need them, by rank: their sizes, the room between
  // them, and their heights where known (NaN elsewhere), read once for each document.
  type Figures = { doc: PmNode; nodes: readonly PmNode[]; sizes: Float64Array; margins: Float64Array; known: Float64Array };
  let figures: Figures | null = null;
  const marginIn = (units: Units, unit: number): number => (isSplitRank(units, units.blocks[unit]) ? ITEM_MARGIN_PX : BLOCK_MARGIN_PX);
  const marginOf = (doc: PmNode, unit: number): number => marginIn(unitsOf(doc), unit);
  function readFigures(figures: Figures, units: Units, unit: number): void {
    const node = units.nodes[unit];
    figures.sizes[unit] = node.nodeSize;
    figures.margins[unit] = marginIn(units, unit);
    figures.known[unit] = heights.get(node) ?? NaN;
  }
  function figuresOf(doc: PmNode): Figures {
    if (figures?.doc === doc) return figures;
    const units = unitsOf(doc);
    const { count, nodes } = units;
    // After an edit, only the units whose node changed are read: those of the document before
    // are kept in place, or moved past the units an Enter or a joining Backspace put in or took
    // out (reading every unit's height again would cost the whole document).
    const before = figures;
    if (before && before.nodes.length === count) {
      const next: Figures = { ...before, doc, nodes };
      for (let u = 0; u < count; u++) if (before.nodes[u] !== nodes[u]) readFigures(next, units, u);
      return (figures = next);
    }
    const next: Figures = { doc, nodes, sizes: new Float64Array(count), margins: new Float64Array(count), known: new Float64Array(count) };
    const [head, tail] = before ? sharedEnds(before.nodes, nodes) : [0, 0];
    if (before) {
      const from = before.nodes.length - tail;
      for (const key of ['sizes', 'margins', 'known'] as const) {
        next[key].set(before[key].subarray(0, head));
        next[key].set(before[key].subarray(from), count - tail);
      }
    }
    for (let u = head; u < count - tail; u++) readFigures(next, units, u);
    return (figures = next);
  }

  function rememberHeight(doc: PmNode, unit: number, height: number): void {
    const node = unitsOf(doc).nodes[unit];
    heights.set(node, height);
    measuredHeight += height - marginOf(doc, unit);
    measuredSize += node.nodeSize;
    if (figures?.doc === doc) figures.known[unit] = height;
  }

  // The room above each block, summed once for a document and the heights known: the outline
  // asks for the top of every heading at once, and the padding for two sums at each move.
  let roomAbove: { doc: PmNode; measuredSize: number; sums: Float64Array } | null = null;
  function roomsOf(doc: PmNode): Float64Array {
    if (roomAbove?.doc === doc && roomAbove.measuredSize === measuredSize) return roomAbove.sums;
    const { sizes, margins, known } = figuresOf(doc);
    const perSize = measuredSize > 0 ? measuredHeight / measuredSize : DEFAULT_PX_PER_SIZE;
    const sums = roomAbove?.sums.length === sizes.length + 1 ? roomAbove.sums : new Float64Array(sizes.length + 1);
    for (let i = 0; i < sizes.length; i++) {
      const height = known[i];
      sums[i + 1] = sums[i] + (height === height ? height : margins[i] + sizes[i] * perSize);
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

  // Room of the units [from, to).
  function room(doc: PmNode, from: number, to: number): number {
    const sums = roomsOf(doc);
    const clamp = (unit: number) => Math.max(0, Math.min(unit, sums.length - 1));
    return Math.max(0, sums[clamp(to)] - sums[clamp(from)]);
  }

  // The element of a drawn top-level block, when the view's children are the document's blocks
  // in order.
  function blockElement(doc: PmNode, rank: number): HTMLElement | null {
    const el = content().children[rank] as ViewElement | undefined;
    return el && el.pmViewDesc?.node === doc.child(rank) ? el : null;
  }

  // The element of a drawn unit: a block's, or an item's in its block's (a list's items are
  // its element's children).
  function unitElement(doc: PmNode, unit: number): HTMLElement | null {
    const units = unitsOf(doc);
    const rank = units.blocks[unit];
    const block = blockElement(doc, rank);
    if (!block || !isSplitRank(units, rank)) return block;
    const el = block.children[unit - units.firsts[rank]] as ViewElement | undefined;
    return el && el.pmViewDesc?.node === units.nodes[unit] ? el : null;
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
    const el = unitElement(doc, Math.max(range[0], Math.min(range[1], unitAtHeight(Math.max(0, viewTopIn())))));
    return el && el.getClientRects().length ? { el, top: el.getBoundingClientRect().top } : null;
  }

  function keepAnchor(anchor: { el: HTMLElement; top: number } | null): void {
    if (!anchor || !anchor.el.isConnected || !anchor.el.getClientRects().length) return;
    const shift = anchor.el.getBoundingClientRect().top - anchor.top;
    if (Math.abs(shift) >= 1) scroller.scrollTop += shift;
  }

  // What the padding was last set for: a change inside the range leaves it as it is.
  let paddedFor: { layout: number; range: Range | null } | null = null;

  // The elements of the blocks drawn by their items that have padding for their undrawn items.
  let padded = new Set<HTMLElement>();

  // A room as written in a style, to a hundredth of a pixel: sums kept across edits drift in
  // their last digits, which must not make an edit write the padding again (a layout of its own).
  const px = (room: number): string => `${Math.round(room * 100) / 100}px`;

  // Sets an element's padding; whether it changed.
  function pad(el: HTMLElement, top: string, bottom: string): boolean {
    if (el.style.paddingTop === top && el.style.paddingBottom === bottom) return false;
    el.style.paddingTop = top;
    el.style.paddingBottom = bottom;
    return true;
  }

  // The padding of the range's end blocks drawn by their items: the room of their undrawn items
  // before and after the range (none for a block within it).
  function padParts(doc: PmNode, range: Range | null): boolean {
    const now = new Map<HTMLElement, [number, number]>();
    if (range) {
      const units = unitsOf(doc);
      for (const rank of new Set([units.blocks[range[0]], units.blocks[range[1]]])) {
        const el = isSplitRank(units, rank) ? blockElement(doc, rank) : null;
        if (el) now.set(el, [room(doc, units.firsts[rank], range[0]), room(doc, range[1] + 1, units.firsts[rank + 1])]);
      }
    }
    let changed = false;
    for (const el of padded) {
      if (now.has(el)) continue;
      el.style.removeProperty('padding-top');
      el.style.removeProperty('padding-bottom');
      changed = true;
    }
    for (const [el, [top, bottom]] of now) changed = pad(el, px(top), px(bottom)) || changed;
    padded = new Set(now.keys());
    return changed;
  }

  function applyPadding(state: EditorState, anchor: { el: HTMLElement; top: number } | null = null): void {
    paddingStale = false;
    const dom = content();
    const range = stateRange(state);
    paddedFor = { layout: renderWindowKey.getState(state)?.layout ?? 0, range };
    const large = !!range && !printing;
    scroller.classList.toggle(LARGE_CLASS, !!range);
    const { doc } = state;
    const parts = padParts(doc, large ? range : null);
    if (!large) {
      dom.style.removeProperty('padding-top');
      dom.style.removeProperty('padding-bottom');
      return;
    }
    const units = unitsOf(doc);
    const top = px(room(doc, 0, units.firsts[units.blocks[range[0]]]));
    const bottom = `calc(60vh + ${px(room(doc, units.firsts[units.blocks[range[1]] + 1], units.count))})`;
    if (pad(dom, top, bottom) || parts) keepAnchor(anchor);
  }

  // Remembers the heights of the drawn units not measured yet, from the distance between
  // consecutive tops; whether it learned any.
  function learnHeights(): boolean {
    const { doc } = editor.state;
    const range = stateRange();
    if (!range) return false;
    const { nodes } = unitsOf(doc);
    let learned = false;
    for (let i = range[0]; i < range[1]; i++) {
      if (heights.has(nodes[i])) continue;
      const el = unitElement(doc, i);
      const next = el && unitElement(doc, i + 1);
      if (!el || !next) continue;
      const height = next.getBoundingClientRect().top - el.getBoundingClientRect().top;
      if (height < 0) continue;
      rememberHeight(doc, i, height);
      learned = true;
    }
    return learned;
  }

  // The unit at a height below the content's top: among the drawn units by their layout,
  // elsewhere by the remembered and estimated heights.
  function unitAtHeight(y: number): number {
    const { doc } = editor.state;
    const range = stateRange();
    const first = range && unitElement(doc, range[0]);
    const last = range && unitElement(doc, range[1]);
    const sums = roomsOf(doc);
    const end = sums.length - 2;
    if (!range || !first || !last) return rankAtRoom(sums, y, 0, end);
    const drawnTop = offsetIn(first);
    const drawnBottom = offsetIn(last) + last.offsetHeight;
    if (y < drawnTop) return rankAtRoom(sums, y - drawnTop + sums[range[0]], 0, range[0] - 1);
    if (y >= drawnBottom) return rankAtRoom(sums, y - drawnBottom + sums[range[1] + 1], range[1] + 1, end);
    let lo = range[0];
    let hi = range[1];
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      const el = unitElement(doc, mid);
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
    const view: Range = [unitAtHeight(viewTop), unitAtHeight(viewTop + scroller.clientHeight)];
    const { doc } = editor.state;
    const next = nextDrawn(range, view, unitsOf(doc).count, step, unitSizes(doc));
    if (same(next, range)) return false;
    pendingAnchor = anchor;
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, next).setMeta('addToHistory', false));
    pendingAnchor = null;
    return true;
  }

  // Once per frame while the view moves, and in the frame after a move: a few blocks at most.
  // After an edit (an Enter at the view's bottom scrolls it a line), only a view no longer
  // covered moves the range: the margins grow back while the view rests, instead of a move,
  // which draws the whole document's list of blocks anew, after every key.
  function follow(): void {
    frameQueued = false;
    const step = editedSinceFollow ? EDIT_STEP : FRAME_STEP;
    editedSinceFollow = false;
    if (!moveRange(step)) queueRest();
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
    // A step builds and lays out a few dozen blocks: a key pressed meanwhile would wait for it.
    if (performance.now() - lastInput < REST_AFTER_SCROLL_MS || inputPending()) {
      queueRest();
      return;
    }
    if (!moveRange(IDLE_STEP) && paddingStale) applyPadding(editor.state, viewAnchor());
  }

  function onScroll(): void {
    lastInput = performance.now();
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
    const searchRange = range ? unitRange(state.doc, range[0], range[1]) : null;
    queueMicrotask(() => editor.commands.setSearchShown(searchRange));
  }

  function apartEnds(state: EditorState, range: Range): Map<number, ApartPlace> {
    const { doc, selection } = state;
    const units = unitsOf(doc);
    const apart = new Map<number, ApartPlace>();
    for (const end of [selection.anchor, selection.head]) {
      const unit = unitAt(doc, end);
      if ((unit < range[0] || unit > range[1]) && !apart.has(unit)) {
        apart.set(unit, { top: room(doc, 0, unit), blockTop: room(doc, 0, units.firsts[units.blocks[unit]]) });
      }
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
        const partLost = [...padded].some((el) => !el.isConnected);
        if (now?.layout !== before?.layout || !range !== !stateRange(prev) || partLost) applyPadding(view.state, pendingAnchor);
        // The next frame measures the blocks drawn and grows the margins; after an edit, the
        // frame after the one that shows it, which a move of the range would hold up.
        if (range && view.state.doc !== prev.doc) editedSinceFollow = true;
        if (range && !same(range, stateRange(prev))) {
          if (view.state.doc === prev.doc) schedule();
          else afterPaint(schedule);
        }
        // Below the size of a large document, the blocks left empty are built again; a document
        // put back with the drawing it had when its tab was left has none.
        if (!range && stateRange(prev) && !renderWindowKey.getState(view.state)?.everything && !isDrawnAsLeft(view.state.doc)) {
          queueMicrotask(() => undrawn.redraw());
        }
        shown(view.state);
      },
      // Views built again come with a state of their own (a document read, a tab shown).
      destroy: () => {
        paddedFor = null;
      },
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
  // Typing after a jump: the margins grow once the keys stop, not between two of them.
  const onKey = () => {
    lastInput = performance.now();
  };
  for (const type of ['keydown', 'beforeinput']) editor.view.dom.addEventListener(type, onKey, { capture: true, passive: true });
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

  // The unit of an element of the document: its top-level block's, or in a block drawn by its
  // items that of its item (of `pos` when the element is the block's); -1 for an element
  // outside the document.
  function unitOf(element: HTMLElement, pos?: number): number {
    let block: Element | null = element;
    let item: Element | null = null;
    while (block && block.parentElement !== content()) {
      item = block;
      block = block.parentElement;
    }
    if (!block) return -1;
    if (!blockRanks) {
      blockRanks = new Map();
      let rank = 0;
      for (let el = content().firstElementChild; el; el = el.nextElementSibling) blockRanks.set(el, rank++);
    }
    const rank = blockRanks.get(block);
    if (rank === undefined) return -1;
    const units = unitsOf(editor.state.doc);
    const first = units.firsts[rank];
    if (!isSplitRank(units, rank)) return first;
    if (!item && pos !== undefined) return unitAt(editor.state.doc, pos);
    const index = item ? Array.prototype.indexOf.call(block.children, item) : 0;
    return first + Math.max(0, Math.min(index, units.firsts[rank + 1] - first - 1));
  }

  // Whether an element stands for itself on screen: not a block drawn in part standing for a
  // node at `pos` in it, which may be in an undrawn item.
  const laidOut = (element: HTMLElement, pos?: number): boolean =>
    element.getClientRects().length > 0 && !(pos !== undefined && element.classList.contains(PART_CLASS));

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
      // The sums behind the padding are read again for each new document: skipped while no
      // block outside the range changed. Heights measured since go in while the view rests,
      // not on a key press.
      const now = renderWindowKey.getState(editor.state);
      if (!printing && paddedFor && now?.layout === paddedFor.layout && !now.range === !paddedFor.range) return;
      applyPadding(editor.state);
    },
    topOf: (element, pos) => {
      // A unit outside the drawn ones is not laid out: its top comes from the rooms alone,
      // without asking the page (the outline asks for every heading after each change).
      const { state } = editor;
      const range = stateRange(state);
      if (range && !printing && pos !== undefined) {
        const unit = unitAtPos(state.doc, pos);
        if (!isDrawnUnit(state, range, unit)) return room(state.doc, 0, unit);
      }
      if (laidOut(element, pos)) return offsetIn(element);
      const unit = unitOf(element, pos);
      return unit < 0 ? 0 : room(state.doc, 0, unit);
    },
    reveal: (element, pos) => {
      if (laidOut(element, pos)) return;
      const unit = unitOf(element, pos);
      if (unit < 0) return;
      const { doc } = editor.state;
      editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, drawnNear(unit, unitsOf(doc).count, unitSizes(doc))).setMeta('addToHistory', false));
    },
    drawEverything,
  };
}
