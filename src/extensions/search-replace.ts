// Search and replace over the editor's document: matches per text block, highlighted by
// decorations, with plain or pattern terms and "$" substitutions in pattern replacements.
import { Extension } from '@tiptap/core';
import { Fragment, Mark, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { StepMap, type Transform } from '@tiptap/pm/transform';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { changedBlocks } from '../util/changed-blocks';
import { DRAWN_AFTER, blockRange, isLargeDocument } from '../util/large-doc';
import { plainStarts, type StartsOf } from './plain-starts';
import { MatchBuilder, MatchList, NO_MATCHES, mergedMatches, type SearchMatch } from './search-matches';

export { MatchList, type SearchMatch } from './search-matches';

export interface SearchState {
  term: string;
  regex: boolean;
  caseSensitive: boolean;
  results: MatchList;
  current: number;
  deco: DecorationSet;
  // The document range whose matches are highlighted; null: all of them, or in a large
  // document those of its first blocks until the view says where it is.
  shown: [number, number] | null;
  // The range (whole top-level blocks) whose highlights are those of the current term, the
  // highlights elsewhere still being an earlier term's: a new term is highlighted near the view
  // first, then outwards a part per frame. null: every highlight is up to date.
  fresh: [number, number] | null;
  // The top-level blocks that hold an end of the selection outside the highlighted range: a
  // large document draws them apart from the blocks near the view, so their matches are
  // highlighted too.
  apart: [number, number][];
}

type SearchMeta = Partial<Pick<SearchState, 'term' | 'regex' | 'caseSensitive' | 'current'>> & {
  // Positions at the top and bottom of the part of the editor in view.
  near?: [number, number] | null;
};

export const searchPluginKey = new PluginKey<SearchState>('searchReplace');

export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function compile(term: string, regex: boolean, caseSensitive: boolean): RegExp | null {
  try {
    return new RegExp(regex ? term : escapeRegExp(term), caseSensitive ? 'g' : 'gi');
  } catch {
    return null; // an unfinished pattern simply finds nothing
  }
}

// The searched text of a text block: a non-text inline child reads as one blank. Each character
// keeps the offset in the block it came from: one past its index, unless an inline child with
// content of its own is there (then `offsets` holds them). Kept per block node: an edit makes
// new nodes only for the blocks it touched, so a new term reads the others from here.
interface BlockText {
  text: string;
  offsets: Uint32Array | null;
}
const blockTexts = new WeakMap<PmNode, BlockText>();

function blockText(block: PmNode): BlockText {
  const cached = blockTexts.get(block);
  if (cached) return cached;
  let text = '';
  let contiguous = true;
  block.forEach((child) => {
    text += child.isText ? child.text ?? '' : ' ';
    if (!child.isText && child.nodeSize !== 1) contiguous = false;
  });
  let offsets: Uint32Array | null = null;
  if (!contiguous) {
    offsets = new Uint32Array(text.length);
    let at = 0;
    block.forEach((child, offset) => {
      const length = child.isText ? child.text?.length ?? 0 : 1;
      for (let i = 0; i < length; i++) offsets![at++] = 1 + offset + (child.isText ? i : 0);
    });
  }
  const made = { text, offsets };
  blockTexts.set(block, made);
  return made;
}

// Reads the texts of the document's blocks ahead of a search, a part in each idle moment of
// the page, so that the first term typed in a large document does not wait for them.
export function readTextsWhenIdle(currentDoc: () => PmNode): void {
  if (typeof requestIdleCallback !== 'function') return;
  let index = 0;
  const part = (deadline: IdleDeadline) => {
    const doc = currentDoc();
    while (index < doc.childCount && deadline.timeRemaining() > 1) readBlock(doc.child(index++));
    if (index < doc.childCount) requestIdleCallback(part);
  };
  requestIdleCallback(part);
}

// The matches of one text block at `blockPos`. A plain term of `plain` characters matches that
// many (case is folded one character for one): its matches are found without keeping the
// pattern's match arrays, which a one-letter term would make by the hundred thousand.
function blockMatches(block: PmNode, blockPos: number, pattern: RegExp, results: MatchBuilder, plain: number): void {
  const { text, offsets } = blockText(block);
  if (!text) return;
  const at = (i: number) => blockPos + (offsets ? offsets[i] : 1 + i);
  pattern.lastIndex = 0;
  if (plain) {
    while (pattern.test(text)) {
      const end = pattern.lastIndex;
      results.push(at(end - plain), at(end - 1) + 1);
    }
    return;
  }
  let m: RegExpExecArray | null;
  while ((m = pattern.exec(text)) !== null) {
    if (m[0].length === 0) {
      pattern.lastIndex = m.index + 1;
      continue;
    }
    results.push(at(m.index), at(m.index + m[0].length - 1) + 1, m);
  }
}

// The matches of each top-level block, at positions from the block's start, for the last
// pattern searched: a new search over a document most of whose blocks are the ones already
// searched (after an undo, a replace-all, a change of the current match) reads them here.
let hits: { key: string; byBlock: WeakMap<PmNode, MatchList> } = { key: '', byBlock: new WeakMap() };

function topBlockMatches(block: PmNode, blockPos: number, pattern: RegExp, results: MatchBuilder, plain: number): void {
  let own = hits.byBlock.get(block);
  if (!own) {
    const found = new MatchBuilder();
    if (block.isTextblock) blockMatches(block, 0, pattern, found, plain);
    else {
      block.descendants((node, pos) => {
        if (!node.isTextblock) return true;
        blockMatches(node, pos + 1, pattern, found, plain);
        return false;
      });
    }
    own = found.done();
    hits.byBlock.set(block, own);
  }
  results.pushRange(own, 0, own.length, blockPos);
}

// The texts of text blocks end to end, a line break between two, with where each starts in it
// and the position of its block: a plain term, which holds no line break, is found in one pass
// over the whole text rather than in one for each of thousands of blocks. The whole document's
// is kept for the last document searched, which the terms typed in the search bar all search;
// each top-level block's (one that holds text blocks; a text block has its own text) is kept by
// node, positions counted from the block's start, so that the document's is put together again
// from them after a change.
interface FlatText {
  text: string;
  starts: number[];
  positions: number[];
  blocks: BlockText[];
}
const FLAT_BREAK = '\n';
let flat: { doc: PmNode; text: FlatText } | null = null;
const pieces = new WeakMap<PmNode, FlatText>();

// Adds a text block's text at `pos` to a flat text being made, whose text so far is `at` long;
// the length after it and its break.
function putBlock(into: FlatText, parts: string[], block: BlockText, pos: number, at: number): number {
  parts.push(block.text);
  into.starts.push(at);
  into.positions.push(pos);
  into.blocks.push(block);
  return at + block.text.length + FLAT_BREAK.length;
}

function pieceOf(top: PmNode): FlatText {
  const cached = pieces.get(top);
  if (cached) return cached;
  const piece: FlatText = { text: '', starts: [], positions: [], blocks: [] };
  const parts: string[] = [];
  let at = 0;
  top.descendants((node, pos) => (node.isTextblock ? ((at = putBlock(piece, parts, blockText(node), pos + 1, at)), false) : true));
  piece.text = parts.join(FLAT_BREAK);
  pieces.set(top, piece);
  return piece;
}

// Reads the texts of a top-level block ahead of a search.
const readBlock = (top: PmNode): void => void (top.isTextblock ? blockText(top) : pieceOf(top));

function flatText(doc: PmNode): FlatText {
  if (flat?.doc === doc) return flat.text;
  const parts: string[] = [];
  const made: FlatText = { text: '', starts: [], positions: [], blocks: [] };
  let at = 0;
  doc.forEach((top, pos) => {
    if (top.isTextblock) {
      at = putBlock(made, parts, blockText(top), pos, at);
      return;
    }
    const piece = pieceOf(top);
    if (!piece.blocks.length) return;
    parts.push(piece.text);
    for (let i = 0; i < piece.blocks.length; i++) {
      made.starts.push(at + piece.starts[i]);
      made.positions.push(pos + piece.positions[i]);
      made.blocks.push(piece.blocks[i]);
    }
    at += piece.text.length + FLAT_BREAK.length;
  });
  made.text = parts.join(FLAT_BREAK);
  flat = { doc, text: made };
  return made;
}

// The matches of a plain term of `length` characters over a flat text whose positions count
// from `base`.
function flatMatches({ text, starts, positions, blocks }: FlatText, base: number, finder: Finder, results: MatchBuilder): void {
  const length = finder.plain;
  let k = 0;
  const put = (start: number) => {
    while (k + 1 < starts.length && starts[k + 1] <= start) k++;
    const { offsets } = blocks[k];
    const i = start - starts[k];
    const pos = base + positions[k];
    if (offsets) results.push(pos + offsets[i], pos + offsets[i + length - 1] + 1);
    else results.push(pos + 1 + i, pos + 1 + i + length);
  };
  if (finder.starts) return finder.starts(text, put);
  const { pattern } = finder;
  pattern.lastIndex = 0;
  while (pattern.test(text)) put(pattern.lastIndex - length);
}

// How a term is searched: a plain one over flat texts, a pattern block by block.
interface Finder {
  pattern: RegExp;
  // The length of a plain term; 0 for a pattern.
  plain: number;
  flat: boolean;
  // The starts of a plain term found without the pattern, over a flat text; null: by the pattern.
  starts: StartsOf | null;
}

function finderFor(term: string, regex: boolean, caseSensitive: boolean): Finder | null {
  if (!term) return null;
  const pattern = compile(term, regex, caseSensitive);
  if (!pattern) return null;
  const flat = !regex && !term.includes(FLAT_BREAK);
  if (!flat) {
    // A plain term's matches keep no match arrays: a pattern of the same source has its own.
    const key = `${regex ? 'pattern' : 'plain'} ${pattern.flags}/${pattern.source}`;
    if (hits.key !== key) hits = { key, byBlock: new WeakMap() };
  }
  return { pattern, plain: regex ? 0 : term.length, flat, starts: flat ? plainStarts(term, caseSensitive) : null };
}

// The matches of one top-level block at `pos`, a plain term's searched in each of its text
// blocks (its flat text is left to be made when the whole document's is).
function matchesOfBlock(top: PmNode, pos: number, finder: Finder, results: MatchBuilder): void {
  const { pattern, plain } = finder;
  if (!finder.flat) topBlockMatches(top, pos, pattern, results, plain);
  else if (top.isTextblock) blockMatches(top, pos, pattern, results, plain);
  else top.descendants((node, at) => (node.isTextblock ? (blockMatches(node, pos + at + 1, pattern, results, plain), false) : true));
}

// Each text block is searched on its own, so no match crosses from one block into another.
export function findMatches(doc: PmNode, term: string, regex: boolean, caseSensitive = false): MatchList {
  const finder = finderFor(term, regex, caseSensitive);
  if (!finder) return NO_MATCHES;
  const results = new MatchBuilder();
  if (finder.flat) flatMatches(flatText(doc), 0, finder, results);
  else doc.forEach((block, pos) => matchesOfBlock(block, pos, finder, results));
  return results.done();
}

// The matches after a change of many blocks (a replace-all, its undo), from those before it:
// a top-level block the change kept has the same matches, moved with it; only the blocks it
// made are searched. Null when the document is the same. The loops are kept plain: they run
// once for each of thousands of blocks, in code that a rare command leaves unoptimised.
function matchesAfterChange(tr: Transaction, before: MatchList, finder: Finder): MatchList | null {
  const changed = changedBlocks(tr.before, [tr]);
  if (!changed) return null;
  const oldBlocks = tr.before.content.content;
  const newBlocks = tr.doc.content.content;
  const results = new MatchBuilder();
  let i = 0;
  let oldPos = 0;
  for (let r = 0; r < changed.oldFrom; r++) oldPos += oldBlocks[r].nodeSize;
  // The matches from `i` up to the first at or past `end` (old positions), moved by `shift`, or dropped.
  const upTo = (end: number, shift: number | null) => {
    const start = i;
    while (i < before.length && before.from(i) < end) i++;
    if (shift !== null) results.pushRange(before, start, i, shift);
  };
  upTo(oldPos, 0);
  let newPos = oldPos;
  // Blocks of the same rank are compared when the change kept their number.
  const paired = changed.oldTo - changed.oldFrom === changed.newTo - changed.newFrom;
  for (let n = changed.newFrom, o = changed.oldFrom; n < changed.newTo; n++, o++) {
    const block = newBlocks[n];
    const size = block.nodeSize;
    if (paired) {
      const old = oldBlocks[o];
      const oldEnd = oldPos + (old === block ? size : old.nodeSize);
      upTo(oldEnd, old === block ? newPos - oldPos : null);
      oldPos = oldEnd;
    }
    if (!paired || oldBlocks[o] !== block) matchesOfBlock(block, newPos, finder, results);
    newPos += size;
  }
  if (!paired) {
    for (let o = changed.oldFrom; o < changed.oldTo; o++) oldPos += oldBlocks[o].nodeSize;
    upTo(oldPos, null);
  }
  upTo(Infinity, newPos - oldPos);
  return results.done();
}

// "$&" and "$<digits>" (all the digits: "$12" is group 12, "$0" the whole match) in pattern
// mode; a missing or unmatched group gives nothing. Plain mode uses the text as it is.
export function expandReplacement(text: string, match: RegExpExecArray | string[] | undefined, regex: boolean): string {
  if (!regex || !match) return text;
  return text.replace(/\$(&|\d+)/g, (_, ref: string) => (ref === '&' ? match[0] : match[Number(ref)]) ?? '');
}

const matchDeco = (r: { from: number; to: number }, current: boolean): Decoration =>
  current
    ? Decoration.inline(r.from, r.to, { class: 'search-match search-match-current' }, { current: true })
    : Decoration.inline(r.from, r.to, { class: 'search-match' });

// The highlight of the current match, if there is one, added to `decos`.
function pushCurrent(decos: Decoration[], results: MatchList, current: number): void {
  const now = results.at(current);
  if (now) decos.push(matchDeco(now, true));
}

// Highlighting thousands of matches redraws thousands of blocks: in a large document only the
// matches of the range near the view are drawn, and the current one.
function shownRange(doc: PmNode, shown: [number, number] | null): [number, number] | null {
  if (shown) return shown;
  return isLargeDocument(doc) ? blockRange(doc, 0, DRAWN_AFTER) : null;
}

function decorations(doc: PmNode, results: MatchList, current: number, shown: [number, number] | null = null, apart: [number, number][] = []): DecorationSet {
  if (!results.length) return DecorationSet.empty;
  const [from, to] = shownRange(doc, shown) ?? [0, doc.content.size];
  const decos = matchDecos(results, current, from, to);
  for (const [a, b] of apart) decos.push(...matchDecos(results, current, a, b));
  pushCurrent(decos, results, current);
  return DecorationSet.create(doc, decos);
}

const overlaps = (r: { from: number; to: number }, [from, to]: [number, number]): boolean => r.to > from && r.from < to;

// Whether a match is highlighted (the current one always is).
const highlighted = (r: { from: number; to: number }, range: [number, number] | null, apart: [number, number][]): boolean =>
  !range || overlaps(r, range) || apart.some((a) => overlaps(r, a));

// The top-level block holding `pos`, as a range.
function topBlockAt(doc: PmNode, pos: number): [number, number] | null {
  const $pos = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  if ($pos.depth) return [$pos.before(1), $pos.after(1)];
  const index = $pos.index(0);
  return index < doc.childCount ? [pos, pos + doc.child(index).nodeSize] : null;
}

function selectionApart(doc: PmNode, selection: Selection, shown: [number, number] | null): [number, number][] {
  const range = shownRange(doc, shown);
  if (!range) return [];
  const apart: [number, number][] = [];
  for (const end of [selection.anchor, selection.head]) {
    const block = topBlockAt(doc, end);
    if (block && (block[1] <= range[0] || block[0] >= range[1]) && !apart.some((a) => a[0] === block[0])) apart.push(block);
  }
  return apart;
}

const sameRanges = (a: [number, number][], b: [number, number][]): boolean =>
  a.length === b.length && a.every((r, i) => r[0] === b[i][0] && r[1] === b[i][1]);

// The blocks apart from the range changed: those left lose their highlights, the new ones get theirs.
function withApart(doc: PmNode, state: SearchState, before: [number, number][]): SearchState {
  if (sameRanges(before, state.apart)) return state;
  const range = shownRange(doc, state.shown);
  const left = before.filter((b) => !range || !overlaps({ from: b[0], to: b[1] }, range));
  let deco = state.deco;
  for (const [from, to] of [...left, ...state.apart]) {
    const stale = decosInside(deco, from, to);
    if (stale.length) deco = deco.remove(stale);
  }
  const made: Decoration[] = [];
  for (const [from, to] of state.apart) made.push(...matchDecos(state.results, state.current, from, to));
  return { ...state, deco: made.length ? deco.add(doc, made) : deco };
}

export function initialSearchState(): SearchState {
  return { term: '', regex: false, caseSensitive: false, results: NO_MATCHES, current: 0, deco: DecorationSet.empty, shown: null, fresh: null, apart: [] };
}

// Every highlight made for the current matches.
const settled = (doc: PmNode, state: SearchState): SearchState => ({
  ...state,
  deco: decorations(doc, state.results, state.current, state.shown, state.apart),
  fresh: null,
});

function recompute(doc: PmNode, state: SearchState, current: number): SearchState {
  const results = findMatches(doc, state.term, state.regex, state.caseSensitive);
  if (current >= results.length) current = 0;
  return settled(doc, { ...state, results, current });
}

// The range whose matches are highlighted: the one near the view, or the whole document.
const target = (doc: PmNode, state: SearchState): [number, number] => shownRange(doc, state.shown) ?? [0, doc.content.size];

// The highlights of the matches in [from, to) but the current one.
function matchDecos(results: MatchList, current: number, from: number, to: number): Decoration[] {
  const decos: Decoration[] = [];
  for (let i = results.firstEndingAfter(from); i < results.length && results.from(i) < to; i++) {
    if (i !== current) decos.push(Decoration.inline(results.from(i), results.to(i), { class: 'search-match' }));
  }
  return decos;
}

// The highlights wholly inside [from, to) but the current one's.
const decosInside = (deco: DecorationSet, from: number, to: number): Decoration[] =>
  deco.find(from, to).filter((d) => d.from >= from && d.to <= to && !d.spec.current);

// Blocks highlighted on either side of the near part, per frame; and around the view at once,
// one more on each side of those in view: with a one-letter term each block is a hundred
// highlights to draw before the key press shows.
const WIDEN_BLOCKS = 32;
const NEAR_MARGIN_BLOCKS = 1;

// The top-level blocks holding [from, to], with `margin` more on each side, within `range`.
function blocksAround(doc: PmNode, from: number, to: number, margin: number, range: [number, number]): [number, number] | null {
  const size = doc.content.size;
  const first = doc.resolve(Math.max(0, Math.min(from, size))).index(0) - margin;
  const last = doc.resolve(Math.max(0, Math.min(to, size))).index(0) + margin;
  const [a, b] = blockRange(doc, Math.max(0, first), Math.min(doc.childCount - 1, last));
  const part: [number, number] = [Math.max(a, range[0]), Math.min(b, range[1])];
  return part[0] < part[1] ? part : null;
}

// A new term: every match is found at once (the count is whole), and when the view says where
// it is, only the highlights near it are made now; the others follow, a part per frame.
function searchAgain(doc: PmNode, state: SearchState, current: number, near: [number, number] | null): SearchState {
  const results = findMatches(doc, state.term, state.regex, state.caseSensitive);
  if (current >= results.length) current = 0;
  const next = { ...state, results, current };
  const range = target(doc, next);
  const part = near && blocksAround(doc, near[0], near[1], NEAR_MARGIN_BLOCKS, range);
  if (!part || (part[0] <= range[0] && part[1] >= range[1])) return settled(doc, next);
  const stale = new Set(decosInside(state.deco, part[0], part[1]));
  for (const d of state.deco.find(undefined, undefined, (spec) => !!spec.current)) stale.add(d);
  const made = matchDecos(results, current, part[0], part[1]);
  for (const [from, to] of state.apart) {
    for (const d of decosInside(state.deco, from, to)) stale.add(d);
    made.push(...matchDecos(results, current, from, to));
  }
  pushCurrent(made, results, current);
  return { ...next, deco: state.deco.remove([...stale]).add(doc, made), fresh: part };
}

// The highlights of the current term made over the next blocks on both sides of the fresh part;
// once it reaches the ends of the highlighted range, those of an earlier range go too.
function widened(doc: PmNode, state: SearchState): SearchState {
  if (!state.fresh) return state;
  const range = target(doc, state);
  const [from, to] = state.fresh;
  const [a] = blocksAround(doc, from, from, WIDEN_BLOCKS, range) ?? [from];
  const b = (blocksAround(doc, Math.max(from, to - 1), Math.max(from, to - 1), WIDEN_BLOCKS, range) ?? [0, to])[1];
  let deco = state.deco;
  for (const [x, y] of [[a, from], [to, b]]) {
    if (x >= y) continue;
    deco = deco.remove(decosInside(deco, x, y)).add(doc, matchDecos(state.results, state.current, x, y));
  }
  if (a > range[0] || b < range[1]) return { ...state, deco, fresh: [Math.min(a, from), Math.max(b, to)] };
  const outside = deco.find().filter((d) => (d.from < range[0] || d.to > range[1]) && !d.spec.current && !state.apart.some((a) => d.from >= a[0] && d.to <= a[1]));
  return { ...state, deco: outside.length ? deco.remove(outside) : deco, fresh: null };
}

// Another match made current: its mark moves from the one before.
function withCurrent(doc: PmNode, state: SearchState, index: number): SearchState {
  const { results } = state;
  if (index >= results.length) index = 0;
  if (index === state.current) return state;
  const was = results.at(state.current);
  const now = results.at(index);
  const range = target(doc, state);
  let deco = state.deco;
  if (was) {
    deco = deco.remove(deco.find(was.from, was.to, (spec) => !!spec.current));
    if (highlighted(was, range, state.apart)) deco = deco.add(doc, [matchDeco(was, false)]);
  }
  if (now) {
    const plain = deco.find(now.from, now.to).filter((d) => d.from === now.from && d.to === now.to);
    deco = deco.remove(plain).add(doc, [matchDeco(now, true)]);
  }
  return { ...state, current: index, deco };
}

// Past this many steps the changed places are not worth sorting out: search everything again.
const MAX_TRACKED_STEPS = 32;
const MAX_TRACKED_BLOCKS = 64;

interface Block {
  from: number;
  to: number;
  node: PmNode;
}

// The text blocks of the new document that the transaction's steps touched (with the ones
// next to each change, so joins and splits are covered), in document order, without repeats.
function touchedBlocks(tr: Transaction): Block[] | null {
  const { maps } = tr.mapping;
  if (maps.length > MAX_TRACKED_STEPS) return null;
  const size = tr.doc.content.size;
  const ranges: [number, number][] = [];
  maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldFrom, _oldTo, from, to) => {
      ranges.push([Math.max(0, rest.map(from, -1) - 1), Math.min(size, rest.map(to, 1) + 1)]);
    });
  });
  const blocks: Block[] = [];
  const seen = new Set<number>();
  for (const [from, to] of ranges) {
    tr.doc.nodesBetween(from, to, (node, pos) => {
      if (blocks.length > MAX_TRACKED_BLOCKS) return false;
      if (!node.isTextblock) return true;
      if (!seen.has(pos)) {
        seen.add(pos);
        blocks.push({ from: pos, to: pos + node.nodeSize, node });
      }
      return false;
    });
    if (blocks.length > MAX_TRACKED_BLOCKS) return null;
  }
  return blocks.sort((a, b) => a.from - b.from);
}

// The first position of the document before `tr` that its steps moved or replaced: the matches
// wholly before it stay where they are.
function firstChange(tr: Transaction): number {
  let first = Infinity;
  for (const map of tr.mapping.maps) {
    map.forEach((oldFrom) => {
      first = Math.min(first, oldFrom);
    });
  }
  return first;
}

// The last position of the document before `tr` that its steps replaced: past it, positions
// only move by the change of the document's size.
function lastChange(tr: Transaction): number {
  let last = -1;
  const { maps } = tr.mapping;
  maps.forEach((map, i) => {
    let end = -1;
    map.forEach((_oldFrom, oldTo) => {
      end = Math.max(end, oldTo);
    });
    if (end >= 0) last = Math.max(last, i ? tr.mapping.slice(0, i).invert().map(end, 1) : end);
  });
  return last;
}

// After a change of too many places to follow one by one, the same by top-level block: the
// matches are whole, every highlight is made again.
function followBlocks(tr: Transaction, prev: SearchState): SearchState {
  const finder = finderFor(prev.term, prev.regex, prev.caseSensitive);
  const results = finder && matchesAfterChange(tr, prev.results, finder);
  if (!results) return recompute(tr.doc, prev, prev.current);
  return settled(tr.doc, { ...prev, results, current: prev.current < results.length ? prev.current : 0 });
}

// After an edit, the matches of untouched blocks are moved along with the document and only
// the touched blocks are searched again, so typing costs the blocks it changed. The highlights
// are moved too, and only those of the touched blocks are made again.
function follow(tr: Transaction, prev: SearchState): SearchState {
  const blocks = touchedBlocks(tr);
  if (!blocks) return followBlocks(tr, prev);
  const pattern = compile(prev.term, prev.regex, prev.caseSensitive);
  if (!pattern) return recompute(tr.doc, prev, prev.current);
  const inside = (pos: number) => {
    let lo = 0;
    let hi = blocks.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (pos < blocks[mid].from) hi = mid - 1;
      else if (pos >= blocks[mid].to) lo = mid + 1;
      else return true;
    }
    return false;
  };
  // Before the first change (and the first touched block) positions are the same.
  const before = prev.results;
  const still = Math.min(firstChange(tr), blocks.length ? blocks[0].from : Infinity);
  let unmoved = 0;
  while (unmoved < before.length && before.to(unmoved) < still) unmoved++;
  const touched = new MatchBuilder();
  const plain = prev.regex ? 0 : prev.term.length;
  for (const b of blocks) blockMatches(b.node, b.from, pattern, touched, plain);
  const found = touched.done();
  // The matches kept and those found, in order, made in one list: a hundred thousand of them are
  // copied once per key press. A kept match is never inside a touched block, a found one always.
  const made = new MatchBuilder(before.length + found.length);
  let j = 0;
  const foundBefore = (pos: number) => {
    const start = j;
    while (j < found.length && found.from(j) < pos) j++;
    made.pushRange(found, start, j);
  };
  made.pushRange(before, 0, unmoved);
  let was = prev.current < unmoved ? before.at(prev.current) : undefined;
  // After the last change and the last touched block, everything moved by the change of size.
  const past = lastChange(tr);
  const shift = tr.doc.content.size - tr.before.content.size;
  const lastTouched = blocks.length ? blocks[blocks.length - 1].to : 0;
  let i = unmoved;
  for (; i < before.length; i++) {
    const start = before.from(i);
    if (start > past && start + shift >= lastTouched) break;
    const from = tr.mapping.map(start, 1);
    const to = tr.mapping.map(before.to(i), -1);
    if (from >= to || inside(from)) continue;
    if (i === prev.current) was = { from, to };
    foundBefore(from);
    made.push(from, to, before.match(i));
  }
  if (prev.current >= i && prev.current < before.length) was = { from: before.from(prev.current) + shift, to: before.to(prev.current) + shift };
  foundBefore(i < before.length ? before.from(i) + shift : Infinity);
  made.pushRange(before, i, before.length, shift);
  let results = made.done();
  if (j < found.length) {
    const rest = new MatchBuilder();
    rest.pushRange(found, j, found.length);
    results = mergedMatches(results, rest.done());
  }
  const current = prev.current < results.length ? prev.current : 0;
  // A large document without a range from the view yet shows its first blocks: made again.
  if (!prev.shown && shownRange(tr.doc, null)) return { ...prev, results, current, deco: decorations(tr.doc, results, current, null, prev.apart) };
  const shown = (r: { from: number; to: number }) => highlighted(r, prev.shown, prev.apart);
  const now = results.at(current);
  const isNow = (from: number, to: number) => !!now && now.from === from && now.to === to;

  let deco = prev.deco.map(tr.mapping, tr.doc);
  for (const b of blocks) {
    const stale = deco.find(b.from, b.to);
    if (stale.length) deco = deco.remove(stale);
  }
  // When the current index now names another match, the current mark moves from one to the other.
  // (A match found in a touched block is never one kept from before.)
  if (was && !isNow(was.from, was.to)) {
    deco = deco.remove(deco.find(was.from, was.to, (spec) => !!spec.current));
    if (shown(was)) deco = deco.add(tr.doc, [matchDeco(was, false)]);
  }
  if (now && !(was && isNow(was.from, was.to)) && !inside(now.from)) {
    deco = deco.remove(deco.find(now.from, now.to)).add(tr.doc, [matchDeco(now, true)]);
  }
  const fresh: Decoration[] = [];
  for (const r of found) {
    const isCurrent = isNow(r.from, r.to);
    if (isCurrent || shown(r)) fresh.push(matchDeco(r, isCurrent));
  }
  if (fresh.length) deco = deco.add(tr.doc, fresh);
  return { ...prev, results, current, deco };
}

const SHOWN_META = 'searchShown';

// The rank of the top-level block holding `pos`.
function rankAt(doc: PmNode, pos: number): number {
  let at = 0;
  for (let i = 0; i < doc.childCount; i++) {
    at += doc.child(i).nodeSize;
    if (at > pos) return i;
  }
  return Math.max(0, doc.childCount - 1);
}

// The range near the view, moved along with a change. A change over it (a replace-all, its
// undo) would stretch it over everything it replaced: it then keeps the same blocks by rank.
function mapShown(tr: Transaction, shown: [number, number]): [number, number] {
  const from = tr.mapping.map(shown[0], -1);
  const to = tr.mapping.map(shown[1], 1);
  if (to - from <= 2 * (shown[1] - shown[0]) + 64) return [from, to];
  const changed = changedBlocks(tr.before, [tr]);
  if (!changed) return [from, to];
  const rank = (r: number) =>
    r < changed.oldFrom ? r : r >= changed.oldTo ? r + changed.newTo - changed.oldTo : Math.min(r, Math.max(changed.newFrom, changed.newTo - 1));
  return blockRange(tr.doc, rank(rankAt(tr.before, shown[0])), rank(rankAt(tr.before, Math.max(shown[0], shown[1] - 1))));
}

const WIDEN_META = 'searchWiden';

const sameTerm = (state: SearchState, meta: SearchMeta): boolean =>
  (meta.term ?? state.term) === state.term &&
  (meta.regex ?? state.regex) === state.regex &&
  (meta.caseSensitive ?? state.caseSensitive) === state.caseSensitive;

// The blocks apart before a change, where they are after it.
function mapApart(tr: Transaction, apart: [number, number][]): [number, number][] {
  if (!tr.docChanged) return apart;
  const mapped: [number, number][] = [];
  for (const [from, to] of apart) {
    const a = tr.mapping.map(from, 1);
    const b = tr.mapping.map(to, -1);
    if (a < b) mapped.push([a, b]);
  }
  return mapped;
}

export function applySearch(tr: Transaction, prev: SearchState): SearchState {
  const meta = tr.getMeta(searchPluginKey) as SearchMeta | undefined;
  const shown = tr.getMeta(SHOWN_META) as [number, number] | null | undefined;
  let next = prev;
  if (shown !== undefined) next = { ...next, shown };
  else if (tr.docChanged && next.shown) next = { ...next, shown: mapShown(tr, next.shown) };
  const before = mapApart(tr, prev.apart);
  if (tr.docChanged || tr.selectionSet || shown !== undefined) next = { ...next, apart: selectionApart(tr.doc, tr.selection, next.shown) };
  return withApart(tr.doc, searched(tr, prev, next, meta, shown), before);
}

// The matches and highlights after a transaction, with the range and the blocks apart it leaves.
function searched(tr: Transaction, prev: SearchState, next: SearchState, meta: SearchMeta | undefined, shown: [number, number] | null | undefined): SearchState {
  const asksTerm = !!meta && (meta.term !== undefined || meta.regex !== undefined || meta.caseSensitive !== undefined);
  // A new term, or the same one asked again with every highlight wanted at once.
  if (meta && asksTerm && (!sameTerm(next, meta) || (next.fresh && !meta.near))) {
    const { near, ...asked } = meta;
    return searchAgain(tr.doc, { ...next, ...asked }, meta.current ?? prev.current, near ?? null);
  }
  if (tr.docChanged) {
    if (next.term) next = follow(tr, next);
    else if (next.deco !== DecorationSet.empty) next = { ...next, deco: next.deco.map(tr.mapping, tr.doc) };
    // Highlights still being made for a new term are all made with the changed document.
    if (next.fresh) next = settled(tr.doc, next);
  } else if (shown !== undefined) {
    next = next.term || next.fresh ? settled(tr.doc, next) : next;
  }
  if (meta?.current !== undefined) next = withCurrent(tr.doc, next, meta.current);
  if (tr.getMeta(WIDEN_META)) next = widened(tr.doc, next);
  return next;
}

export function getSearchState(state: EditorState): SearchState {
  return searchPluginKey.getState(state) ?? initialSearchState();
}

// Replaces one match inside `tr`, the inserted text taking the marks of the match's first
// character.
function replaceMatch(tr: Transform, m: SearchMatch, text: string, regex: boolean): void {
  const replacement = expandReplacement(text, m.match, regex);
  if (!replacement) {
    tr.delete(m.from, m.to);
    return;
  }
  const marks = tr.doc.nodeAt(m.from)?.marks ?? [];
  tr.replaceWith(m.from, m.to, tr.doc.type.schema.text(replacement, marks));
}

// A text block made of text only (its content at `start`), with its matches replaced in one
// pass over its text nodes: each piece keeps its marks, a replacement takes those of its match's
// first character, and neighbours with the same marks are joined. The new block's text is kept
// for the search that follows.
function replacedText(node: PmNode, start: number, matches: MatchList, lo: number, hi: number, text: string, regex: boolean, ranges: number[]): PmNode {
  const { schema } = node.type;
  const out: PmNode[] = [];
  // The text of the same marks not yet put in a node, and the whole text.
  let run = '';
  let runMarks: readonly Mark[] = Mark.none;
  let whole = '';
  const put = (piece: string, marks: readonly Mark[]) => {
    if (!piece) return;
    if (run && !Mark.sameSet(runMarks, marks)) {
      out.push(schema.text(run, runMarks));
      run = '';
    }
    if (!run) runMarks = marks;
    run += piece;
    whole += piece;
  };
  let k = lo;
  // Where the text not yet replaced starts: a match may run on over the next text nodes.
  let at = 0;
  for (let c = 0, offset = 0; c < node.childCount; c++) {
    const child = node.child(c);
    const str = child.text ?? '';
    const end = offset + str.length;
    at = Math.max(at, offset);
    while (k < hi && matches.from(k) - start < end) {
      const m = matches.at(k++)!;
      const from = m.from - start;
      if (from > at) put(str.slice(at - offset, from - offset), child.marks);
      const replacement = expandReplacement(text, m.match, regex);
      put(replacement, child.marks);
      ranges.push(m.from, m.to - m.from, replacement.length);
      at = m.to - start;
    }
    if (at < end) put(str.slice(at - offset), child.marks);
    offset = end;
  }
  if (run) out.push(schema.text(run, runMarks));
  const content = Fragment.fromArray(out);
  if (!node.type.validContent(content)) throw new RangeError(`Invalid content for node ${node.type.name}`);
  const made = node.copy(content);
  blockTexts.set(made, { text: whole, offsets: null });
  return made;
}

// A node with the matches inside it (`matches[lo..hi)`, in order; the node at `pos`) replaced:
// each text block's inline content is put together once, from the pieces between its matches
// and their replacements, each taking the marks of its match's first character; the other
// nodes are copied around their changed children, and children without a match kept as they
// are. Each replacement is written into `ranges` as a step map's range.
function replacedNode(node: PmNode, pos: number, matches: MatchList, lo: number, hi: number, text: string, regex: boolean, ranges: number[]): PmNode {
  const start = pos + 1;
  if (node.isTextblock) {
    const { schema } = node.type;
    let onlyText = true;
    for (let c = 0; c < node.childCount && onlyText; c++) onlyText = node.child(c).isText;
    if (onlyText) return replacedText(node, start, matches, lo, hi, text, regex, ranges);
    let content = Fragment.empty;
    let at = 0;
    for (let k = lo; k < hi; k++) {
      const m = matches.at(k)!;
      content = content.append(node.content.cut(at, m.from - start));
      const replacement = expandReplacement(text, m.match, regex);
      if (replacement) content = content.append(Fragment.from(schema.text(replacement, node.nodeAt(m.from - start)?.marks ?? [])));
      ranges.push(m.from, m.to - m.from, replacement.length);
      at = m.to - start;
    }
    content = content.append(node.content.cut(at));
    if (!node.type.validContent(content)) throw new RangeError(`Invalid content for node ${node.type.name}`);
    return node.copy(content);
  }
  const children: PmNode[] = [];
  let k = lo;
  for (let c = 0, at = start; c < node.childCount; c++) {
    const child = node.child(c);
    const end = at + child.nodeSize;
    let j = k;
    while (j < hi && matches.from(j) < end) j++;
    children.push(j > k ? replacedNode(child, at, matches, k, j, text, regex, ranges) : child);
    k = j;
    at = end;
  }
  return node.copy(Fragment.fromArray(children));
}

// Every match replaced: the range of top-level blocks from the first changed one to the last,
// what replaces it (the blocks without a match kept as they are), and where each replacement went.
// The loops are kept plain, as in the search that follows: a rare command runs them over
// thousands of blocks in code not yet optimised.
function replacedBlocks(doc: PmNode, results: MatchList, text: string, regex: boolean): { from: number; to: number; slice: Slice; map: StepMap } {
  const tops = doc.content.content;
  const ranges: number[] = [];
  const ranks: number[] = [];
  const made: PmNode[] = [];
  let from = -1;
  let to = -1;
  let i = 0;
  for (let rank = 0, pos = 0; rank < tops.length && i < results.length; rank++) {
    const block = tops[rank];
    const end = pos + block.nodeSize;
    if (results.from(i) < end) {
      let j = i + 1;
      while (j < results.length && results.from(j) < end) j++;
      ranks.push(rank);
      made.push(replacedNode(block, pos, results, i, j, text, regex, ranges));
      if (from < 0) from = pos;
      to = end;
      i = j;
    }
    pos = end;
  }
  const blocks = tops.slice(ranks[0], ranks[ranks.length - 1] + 1);
  for (let k = 0; k < ranks.length; k++) blocks[ranks[k] - ranks[0]] = made[k];
  return { from, to, slice: new Slice(Fragment.fromArray(blocks), 0, 0), map: new StepMap(ranges) };
}

// The document positions at the top and bottom of the part of the editor in view, read from
// the layout before a change; null without a layout.
function partInView(view: EditorView | undefined): [number, number] | null {
  const dom = view?.dom;
  if (!view || !dom?.isConnected) return null;
  try {
    const rect = dom.getBoundingClientRect();
    let top = Math.max(rect.top, 0);
    let bottom = Math.min(rect.bottom, window.innerHeight);
    for (let box = dom.parentElement; box; box = box.parentElement) {
      if (box.scrollHeight > box.clientHeight) {
        const frame = box.getBoundingClientRect();
        top = Math.max(top, frame.top);
        bottom = Math.min(bottom, frame.bottom);
        break;
      }
    }
    if (!(bottom > top) || !(rect.width > 0)) return null;
    const left = rect.left + rect.width / 2;
    const first = view.posAtCoords({ left, top: top + 1 });
    const last = view.posAtCoords({ left, top: bottom - 1 });
    return first && last ? [Math.min(first.pos, last.pos), Math.max(first.pos, last.pos)] : null;
  } catch {
    return null;
  }
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    searchReplace: {
      setSearch: (term: string, regex?: boolean) => ReturnType;
      searchGoto: (delta: number) => ReturnType;
      searchReplaceCurrent: (text: string) => ReturnType;
      searchReplaceAll: (text: string) => ReturnType;
      searchClear: () => ReturnType;
      /** The document range near the view, whose matches a large document highlights. */
      setSearchShown: (range: [number, number] | null) => ReturnType;
    };
  }
}

export const SearchReplace = Extension.create({
  name: 'searchReplace',

  addCommands() {
    return {
      setSearch:
        (term: string, regex = false) =>
        ({ tr, dispatch, view }) => {
          if (dispatch) tr.setMeta(searchPluginKey, { term, regex, current: 0, near: partInView(view) } satisfies SearchMeta);
          return true;
        },
      searchGoto:
        (delta: number) =>
        ({ state, tr, dispatch }) => {
          const { results, current } = getSearchState(state);
          const n = results.length;
          if (!n) return false;
          const index = (((current + delta) % n) + n) % n;
          if (dispatch) {
            const { from, to } = results.at(index)!;
            tr.setSelection(TextSelection.create(tr.doc, from, to)).scrollIntoView();
            tr.setMeta(searchPluginKey, { current: index } satisfies SearchMeta);
          }
          return true;
        },
      searchReplaceCurrent:
        (text: string) =>
        ({ state, tr, dispatch }) => {
          const { results, current, regex } = getSearchState(state);
          const m = results.at(current);
          if (!m) return false;
          if (dispatch) {
            const hadSelection = !tr.selection.empty;
            replaceMatch(tr, m, text, regex);
            if (hadSelection) tr.setSelection(Selection.near(tr.doc.resolve(tr.selection.to), -1));
            // the same index then names the match that followed the replaced one
            tr.setMeta(searchPluginKey, { current } satisfies SearchMeta);
          }
          return true;
        },
      searchReplaceAll:
        (text: string) =>
        ({ state, tr, dispatch }) => {
          const { results, regex } = getSearchState(state);
          if (!results.length) return false;
          if (dispatch) {
            // Replaced last to first (the positions still to be replaced stay valid) on a scratch
            // copy, then brought in as one step over the top-level blocks from the first match to
            // the last: one step to undo, and one changed range for the other plugins to look at.
            // The link extension's autolink would otherwise re-read every replaced place.
            // The selection stays where it was in the text, rather than after the whole range.
            const { from, to, slice, map } = replacedBlocks(tr.doc, results, text, regex);
            const selection = tr.selection;
            tr.replace(from, to, slice).setSelection(selection.map(tr.doc, map));
            tr.setMeta(searchPluginKey, { current: 0 } satisfies SearchMeta);
            tr.setMeta('preventAutolink', true);
          }
          return true;
        },
      setSearchShown:
        (range: [number, number] | null) =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(SHOWN_META, range).setMeta('addToHistory', false);
          return true;
        },
      searchClear:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(searchPluginKey, { term: '', current: 0 } satisfies SearchMeta);
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin<SearchState>({
        key: searchPluginKey,
        state: {
          init: initialSearchState,
          apply: (tr, prev) => applySearch(tr, prev),
        },
        props: {
          decorations: (state) => searchPluginKey.getState(state)?.deco,
        },
        // The highlights of a new term not yet made away from the view: a part after each
        // painted frame, so that typing in the field only waits for those in view.
        view: () => {
          let queued = false;
          const widen = (view: EditorView) => {
            queued = false;
            if (!view.isDestroyed && getSearchState(view.state).fresh) view.dispatch(view.state.tr.setMeta(WIDEN_META, true));
          };
          return {
            update: (view) => {
              if (queued || !getSearchState(view.state).fresh || typeof requestAnimationFrame !== 'function') return;
              queued = true;
              requestAnimationFrame(() => setTimeout(() => widen(view), 0));
            },
          };
        },
      }),
    ];
  },
});
