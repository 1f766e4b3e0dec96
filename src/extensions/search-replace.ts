// Search and replace over the editor's document: matches per text block, highlighted by
// decorations, with plain or pattern terms and "$" substitutions in pattern replacements.
import { Extension } from '@tiptap/core';
import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import type { Transform } from '@tiptap/pm/transform';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { changedBlocks } from '../util/changed-blocks';
import { DRAWN_AFTER, blockRange, isLargeDocument } from '../util/large-doc';

export interface SearchMatch {
  from: number;
  to: number;
  match: RegExpExecArray;
}

export interface SearchState {
  term: string;
  regex: boolean;
  caseSensitive: boolean;
  results: SearchMatch[];
  current: number;
  deco: DecorationSet;
  // The document range whose matches are highlighted; null: all of them, or in a large
  // document those of its first blocks until the view says where it is.
  shown: [number, number] | null;
}

type SearchMeta = Partial<Pick<SearchState, 'term' | 'regex' | 'caseSensitive' | 'current'>>;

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

// The matches of one text block at `blockPos`.
function blockMatches(block: PmNode, blockPos: number, pattern: RegExp, results: SearchMatch[]): void {
  const { text, offsets } = blockText(block);
  if (!text) return;
  const at = (i: number) => blockPos + (offsets ? offsets[i] : 1 + i);
  pattern.lastIndex = 0;
  let m: RegExpExecArray | null;
  while ((m = pattern.exec(text)) !== null) {
    if (m[0].length === 0) {
      pattern.lastIndex = m.index + 1;
      continue;
    }
    results.push({ from: at(m.index), to: at(m.index + m[0].length - 1) + 1, match: m });
  }
}

// The matches of each top-level block, at positions from the block's start, for the last
// pattern searched: a new search over a document most of whose blocks are the ones already
// searched (after an undo, a replace-all, a change of the current match) reads them here.
const NO_HITS: SearchMatch[] = [];
let hits: { key: string; byBlock: WeakMap<PmNode, SearchMatch[]> } = { key: '', byBlock: new WeakMap() };

function topBlockMatches(block: PmNode, blockPos: number, pattern: RegExp, results: SearchMatch[]): void {
  let own = hits.byBlock.get(block);
  if (!own) {
    own = [];
    if (block.isTextblock) blockMatches(block, 0, pattern, own);
    else {
      block.descendants((node, pos) => {
        if (!node.isTextblock) return true;
        blockMatches(node, pos + 1, pattern, own!);
        return false;
      });
    }
    if (!own.length) own = NO_HITS;
    hits.byBlock.set(block, own);
  }
  for (const h of own) results.push({ from: blockPos + h.from, to: blockPos + h.to, match: h.match });
}

// Each text block is searched on its own, so no match crosses from one block into another.
export function findMatches(doc: PmNode, term: string, regex: boolean, caseSensitive = false): SearchMatch[] {
  if (!term) return [];
  const pattern = compile(term, regex, caseSensitive);
  if (!pattern) return [];
  const key = `${pattern.flags}/${pattern.source}`;
  if (hits.key !== key) hits = { key, byBlock: new WeakMap() };
  const results: SearchMatch[] = [];
  doc.forEach((block, pos) => topBlockMatches(block, pos, pattern, results));
  return results;
}

// "$&" and "$<digits>" (all the digits: "$12" is group 12, "$0" the whole match) in pattern
// mode; a missing or unmatched group gives nothing. Plain mode uses the text as it is.
export function expandReplacement(text: string, match: RegExpExecArray | string[], regex: boolean): string {
  if (!regex) return text;
  return text.replace(/\$(&|\d+)/g, (_, ref: string) => (ref === '&' ? match[0] : match[Number(ref)]) ?? '');
}

const matchDeco = (r: SearchMatch, current: boolean): Decoration =>
  current
    ? Decoration.inline(r.from, r.to, { class: 'search-match search-match-current' }, { current: true })
    : Decoration.inline(r.from, r.to, { class: 'search-match' });

// The index of the first match ending after `pos`.
function firstMatchAfter(results: SearchMatch[], pos: number): number {
  let lo = 0;
  let hi = results.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (results[mid].to <= pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Highlighting thousands of matches redraws thousands of blocks: in a large document only the
// matches of the range near the view are drawn, and the current one.
function shownRange(doc: PmNode, shown: [number, number] | null): [number, number] | null {
  if (shown) return shown;
  return isLargeDocument(doc) ? blockRange(doc, 0, DRAWN_AFTER) : null;
}

function decorations(doc: PmNode, results: SearchMatch[], current: number, shown: [number, number] | null = null): DecorationSet {
  if (!results.length) return DecorationSet.empty;
  const range = shownRange(doc, shown);
  if (!range) return DecorationSet.create(doc, results.map((r, i) => matchDeco(r, i === current)));
  const decos: Decoration[] = [];
  for (let i = firstMatchAfter(results, range[0]); i < results.length && results[i].from < range[1]; i++) {
    if (i !== current) decos.push(matchDeco(results[i], false));
  }
  if (results[current]) decos.push(matchDeco(results[current], true));
  return DecorationSet.create(doc, decos);
}

export function initialSearchState(): SearchState {
  return { term: '', regex: false, caseSensitive: false, results: [], current: 0, deco: DecorationSet.empty, shown: null };
}

function recompute(doc: PmNode, state: SearchState, current: number): SearchState {
  const results = findMatches(doc, state.term, state.regex, state.caseSensitive);
  if (current >= results.length) current = 0;
  return { ...state, results, current, deco: decorations(doc, results, current, state.shown) };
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
      if (!node.isTextblock) return blocks.length <= MAX_TRACKED_BLOCKS;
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

// Two lists in document order, merged.
function merged(a: SearchMatch[], b: SearchMatch[]): SearchMatch[] {
  if (!b.length) return a;
  const out: SearchMatch[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) out.push(a[i].from <= b[j].from ? a[i++] : b[j++]);
  while (i < a.length) out.push(a[i++]);
  while (j < b.length) out.push(b[j++]);
  return out;
}

// After an edit, the matches of untouched blocks are moved along with the document and only
// the touched blocks are searched again, so typing costs the blocks it changed. The highlights
// are moved too, and only those of the touched blocks are made again.
function follow(tr: Transaction, prev: SearchState): SearchState {
  const blocks = touchedBlocks(tr);
  const pattern = blocks && compile(prev.term, prev.regex, prev.caseSensitive);
  if (!blocks || !pattern) return recompute(tr.doc, prev, prev.current);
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
  const still = Math.min(firstChange(tr), blocks.length ? blocks[0].from : Infinity);
  let unmoved = 0;
  while (unmoved < prev.results.length && prev.results[unmoved].to < still) unmoved++;
  const kept = prev.results.slice(0, unmoved);
  let was: SearchMatch | undefined = prev.current < unmoved ? prev.results[prev.current] : undefined;
  // After the last change and the last touched block, everything moved by the change of size.
  const past = lastChange(tr);
  const shift = tr.doc.content.size - tr.before.content.size;
  const lastTouched = blocks.length ? blocks[blocks.length - 1].to : 0;
  for (let i = unmoved; i < prev.results.length; i++) {
    const r = prev.results[i];
    let m: SearchMatch;
    if (r.from > past && r.from + shift >= lastTouched) {
      m = shift ? { from: r.from + shift, to: r.to + shift, match: r.match } : r;
    } else {
      const from = tr.mapping.map(r.from, 1);
      const to = tr.mapping.map(r.to, -1);
      if (from >= to || inside(from)) continue;
      m = from === r.from && to === r.to ? r : { from, to, match: r.match };
    }
    if (i === prev.current) was = m;
    kept.push(m);
  }
  const found: SearchMatch[] = [];
  for (const b of blocks) blockMatches(b.node, b.from, pattern, found);
  const results = merged(kept, found);
  const current = prev.current < results.length ? prev.current : 0;
  // A large document without a range from the view yet shows its first blocks: made again.
  if (!prev.shown && shownRange(tr.doc, null)) return { ...prev, results, current, deco: decorations(tr.doc, results, current, null) };
  const range = prev.shown;
  const shown = (r: SearchMatch) => !range || (r.to > range[0] && r.from < range[1]);
  const now = results[current];

  let deco = prev.deco.map(tr.mapping, tr.doc);
  for (const b of blocks) {
    const stale = deco.find(b.from, b.to);
    if (stale.length) deco = deco.remove(stale);
  }
  // When the current index now names another match, the current mark moves from one to the other.
  if (was && was !== now) {
    deco = deco.remove(deco.find(was.from, was.to, (spec) => !!spec.current));
    if (shown(was)) deco = deco.add(tr.doc, [matchDeco(was, false)]);
  }
  if (now && now !== was && !found.includes(now)) {
    deco = deco.remove(deco.find(now.from, now.to)).add(tr.doc, [matchDeco(now, true)]);
  }
  const fresh = found.filter((r) => r === now || shown(r)).map((r) => matchDeco(r, r === now));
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

export function applySearch(tr: Transaction, prev: SearchState): SearchState {
  const meta = tr.getMeta(searchPluginKey) as SearchMeta | undefined;
  const shown = tr.getMeta(SHOWN_META) as [number, number] | null | undefined;
  let next = prev;
  if (shown !== undefined) next = { ...next, shown };
  else if (tr.docChanged && next.shown) next = { ...next, shown: mapShown(tr, next.shown) };
  if (meta) return recompute(tr.doc, { ...next, ...meta }, meta.current ?? prev.current);
  if (tr.docChanged && next.term) return follow(tr, next);
  if (shown !== undefined) return next.term ? { ...next, deco: decorations(tr.doc, next.results, next.current, next.shown) } : next;
  if (!tr.docChanged) return prev;
  return next.deco === DecorationSet.empty ? next : { ...next, deco: next.deco.map(tr.mapping, tr.doc) };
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

// The matches of a scratch document (positions in it, in order) replaced, text block by text
// block from the last: each block's inline content is put together once, from the pieces
// between its matches and their replacements, each taking the marks of its match's first
// character; one replacement of that content per text block, not one per match.
function replacedInScratch(scratch: PmNode, own: SearchMatch[], text: string, regex: boolean): PmNode {
  const { schema } = scratch.type;
  let doc = scratch;
  for (let last = own.length - 1; last >= 0; ) {
    const $at = doc.resolve(own[last].from);
    const start = $at.start();
    const block = $at.parent;
    let first = last;
    while (first > 0 && own[first - 1].from >= start) first--;
    let content = Fragment.empty;
    let at = 0;
    for (let k = first; k <= last; k++) {
      const m = own[k];
      content = content.append(block.content.cut(at, m.from - start));
      const replacement = expandReplacement(text, m.match, regex);
      if (replacement) content = content.append(Fragment.from(schema.text(replacement, block.nodeAt(m.from - start)?.marks ?? [])));
      at = m.to - start;
    }
    content = content.append(block.content.cut(at));
    doc = doc.replace(start, $at.end(), new Slice(content, 0, 0));
    last = first - 1;
  }
  return doc;
}

// Every match replaced, each top-level block on a scratch document of its own: the range from
// the first changed block to the last, and what replaces it, the blocks without a match being
// kept as they are.
function replacedBlocks(doc: PmNode, results: SearchMatch[], text: string, regex: boolean): [number, number, Slice] {
  const blocks: PmNode[] = [];
  let from = -1;
  let to = -1;
  let i = 0;
  doc.forEach((block, pos) => {
    const end = pos + block.nodeSize;
    if (i >= results.length || results[i].from >= end) {
      if (from >= 0 && i < results.length) blocks.push(block);
      return;
    }
    const own: SearchMatch[] = [];
    while (i < results.length && results[i].from < end) own.push(results[i++]);
    const scratch = replacedInScratch(
      doc.type.create(null, block),
      own.map((m) => ({ ...m, from: m.from - pos, to: m.to - pos })),
      text,
      regex,
    );
    if (from < 0) from = pos;
    to = end;
    scratch.forEach((replaced) => void blocks.push(replaced));
  });
  return [from, to, new Slice(Fragment.fromArray(blocks), 0, 0)];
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
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(searchPluginKey, { term, regex, current: 0 } satisfies SearchMeta);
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
            const { from, to } = results[index];
            tr.setSelection(TextSelection.create(tr.doc, from, to)).scrollIntoView();
            tr.setMeta(searchPluginKey, { current: index } satisfies SearchMeta);
          }
          return true;
        },
      searchReplaceCurrent:
        (text: string) =>
        ({ state, tr, dispatch }) => {
          const { results, current, regex } = getSearchState(state);
          const m = results[current];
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
            tr.replace(...replacedBlocks(tr.doc, results, text, regex));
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
      }),
    ];
  },
});
