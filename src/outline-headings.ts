// The headings of a document for the outline: those of each top-level block, kept per block,
// and the blocks that hold any, kept per document. After a key typed, the next document shares
// all its blocks but the edited ones with the one before it: what it shares is taken over, so
// an edit costs the blocks it touched, not a look at every block of a long document.
import type { Node as PmNode } from '@tiptap/pm/model';
import { sharedEnds } from './util/changed-blocks';

export interface HeadingEntry {
  level: number;
  text: string;
}

export const UNTITLED_HEADING = '(sans titre)';

const headingsCache = new WeakMap<PmNode, HeadingEntry[]>();

/** The headings of a block, at every depth (quotes, list items, table cells), in order. */
export function headingsOf(block: PmNode): HeadingEntry[] {
  let found = headingsCache.get(block);
  if (found) return found;
  found = [];
  const take = (node: PmNode): boolean => {
    if (node.type.name !== 'heading') return true;
    found!.push({ level: Number(node.attrs.level), text: node.textContent.trim() || UNTITLED_HEADING });
    return false;
  };
  if (take(block)) block.descendants(take);
  headingsCache.set(block, found);
  return found;
}

/** A top-level block that holds headings: its rank and where it starts. */
export interface HeadingBlock {
  rank: number;
  offset: number;
  block: PmNode;
}

interface DocumentHeadings {
  blocks: readonly HeadingBlock[];
  entries: readonly HeadingEntry[];
}

const cache = new WeakMap<PmNode, DocumentHeadings>();
// The documents whose headings were read last, the latest first, for the next one to take over
// what it shares: two, so that a look at another document in between loses nothing.
let recent: { doc: PmNode; headings: DocumentHeadings }[] = [];
const RECENT = 2;

function headingsIn(doc: PmNode): DocumentHeadings {
  const known = cache.get(doc);
  if (known) return known;
  let headings: DocumentHeadings | null = null;
  for (const { doc: before, headings: old } of recent) headings ??= headingsAfter(before, old, doc);
  headings ??= readHeadings(doc);
  cache.set(doc, headings);
  recent = [{ doc, headings }, ...recent.slice(0, RECENT - 1)];
  return headings;
}

const entriesOf = (blocks: readonly HeadingBlock[]): HeadingEntry[] => blocks.flatMap(({ block }) => headingsOf(block));

function readHeadings(doc: PmNode): DocumentHeadings {
  const blocks: HeadingBlock[] = [];
  doc.forEach((block, offset, rank) => {
    if (headingsOf(block).length) blocks.push({ rank, offset, block });
  });
  return { blocks, entries: entriesOf(blocks) };
}

// The headings of a document from those of another that shares blocks with it at its start and
// end: the blocks shared keep their headings (those after the edit move by the change of size
// and count), the others are read. The list of entries itself is kept when no heading came or
// went. Null when they share too few blocks.
function headingsAfter(oldDoc: PmNode, old: DocumentHeadings, doc: PmNode): DocumentHeadings | null {
  const n = doc.childCount;
  const m = oldDoc.childCount;
  const { head, tail } = sharedEnds(oldDoc, doc);
  if (n - head - tail > n / 2) return null;
  let start = 0;
  for (let rank = 0; rank < head; rank++) start += doc.child(rank).nodeSize;
  const blocks: HeadingBlock[] = [];
  let i = 0;
  while (i < old.blocks.length && old.blocks[i].rank < head) blocks.push(old.blocks[i++]);
  const before = blocks.length;
  let pos = start;
  for (let rank = head; rank < n - tail; rank++) {
    const block = doc.child(rank);
    if (headingsOf(block).length) blocks.push({ rank, offset: pos, block });
    pos += block.nodeSize;
  }
  const added = blocks.length - before;
  let oldPos = start;
  for (let rank = head; rank < m - tail; rank++) oldPos += oldDoc.child(rank).nodeSize;
  while (i < old.blocks.length && old.blocks[i].rank < m - tail) i++;
  const removed = i - before;
  for (; i < old.blocks.length; i++) {
    const { rank, offset, block } = old.blocks[i];
    blocks.push({ rank: rank + n - m, offset: offset + pos - oldPos, block });
  }
  return { blocks, entries: added || removed ? entriesOf(blocks) : old.entries };
}

/** The top-level blocks of a document that hold headings, in order. */
export const headingBlocks = (doc: PmNode): readonly HeadingBlock[] => headingsIn(doc).blocks;

/**
 * Every heading at every depth, in document order. The same list (not a copy) comes back for
 * a document whose headings are those of the document read before it, as after a key typed
 * in a paragraph.
 */
export const headingEntries = (doc: PmNode): readonly HeadingEntry[] => headingsIn(doc).entries;
