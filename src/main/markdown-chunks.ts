// Writing a long document in groups of blocks, each group's text kept with its blocks.
//
// The Markdown writer builds its output in one string and reads its last character at every
// step; on a long output each of those reads copies the whole string, so one pass over a large
// document takes quadratic time. Writing groups of top-level blocks separately and joining them
// keeps every string short. A group only ever starts at a non-empty paragraph or heading, where
// the writer would put exactly one blank line (nothing else, such as list adjacency or ordered
// list delimiters, crosses that place), so the joined text is the same as one pass would give.
//
// A document's blocks are immutable and shared by the states that follow an edit, so the text of
// a group is kept with its first block and found again while the group holds the same blocks: a
// write after an edit writes the groups around the change and joins the others as they were.
// That is exact because a group's text depends on its blocks alone:
// - each group is written by a writer of its own, after the same lead paragraph, so nothing the
//   writer carries from block to block (the closed block, line prefixes, the tight-list flag,
//   open marks, its output so far) reaches it from an earlier group;
// - the writers that look at the blocks before theirs (the "-"/"*" and "."/")" alternation of
//   adjacent lists, a task list joined to a bullet list) look back over lists only, which never
//   pass the paragraph or heading a group starts with;
// - nothing is numbered or collected across the document: footnotes and links are written by
//   their own labels and targets, and the writing rules are fixed when the editor is made;
// - the join between two groups depends on the earlier group's text only.
// For the groups to stay put when a block elsewhere changes, a group starts where its first block
// says so (a fingerprint of its opening), not where a size counted from the document's start is
// reached; only a run that no fingerprint cuts is cut by size.
import type { Node as PmNode } from '@tiptap/pm/model';

interface Serializer {
  serialize(content: PmNode): string;
}

/** Whether a group ends before `block`, a paragraph or heading, with `size` in the group so far. */
export type CutRule = (block: PmNode, size: number) => boolean;

export interface GroupWriterOptions {
  /** The written form of a document made of a group's blocks, for rewrites that stay inside a block. */
  prepare?: (doc: PmNode) => PmNode;
  cutBefore?: CutRule;
}

export interface GroupWriter {
  /** The document's Markdown: the groups written before are taken as they are. */
  write(doc: PmNode): string;
  /**
   * Writes the document's groups not yet written while `more` allows, asked before each group
   * with the group's size; true once all are.
   */
  writeAhead(doc: PmNode, more: (size: number) => boolean): boolean;
}

// About one paragraph or heading in GROUP_SPACING starts a group (a few KiB of text in a
// document of prose); a run without such a start is cut once it reaches GROUP_MAX.
const GROUP_SPACING = 8;
const GROUP_MAX = 16 * 1024;
const FINGERPRINT_CHARS = 16;

// From the block's opening characters and kind only: typing past its first characters leaves it
// as it is, and an edit never changes the fingerprints of the other blocks.
function fingerprint(block: PmNode): number {
  const text = block.firstChild?.text ?? '';
  let hash = Math.imul(block.attrs.level ?? 0, 0x9e3779b1) ^ block.type.name.length;
  for (let i = 0; i < Math.min(text.length, FINGERPRINT_CHARS); i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  hash ^= hash >>> 15;
  hash = Math.imul(hash, 0x2c1b3c6d);
  return (hash ^ (hash >>> 12)) >>> 0;
}

const cutByFingerprint: CutRule = (block, size) => size >= GROUP_MAX || fingerprint(block) % GROUP_SPACING === 0;

// tiptap-markdown's writer skips its clean-up of emphasis delimiters (moving an opener that
// could not open, a closer that could not close) for a mark opened at the very first character
// of its output: it tests that offset for truth. So every group is written after a one-letter
// paragraph, which a paragraph always leaves followed by exactly one blank line, and that lead
// is cut off again. Empty paragraphs at the document's start then write nothing, as after any
// paragraph.
const LEAD = 'x';

const startsGroup = (node: PmNode): boolean =>
  (node.type.name === 'paragraph' || node.type.name === 'heading') && node.content.size > 0;

function groupsOf(doc: PmNode, cutBefore: CutRule): PmNode[][] {
  const groups: PmNode[][] = [];
  let group: PmNode[] = [];
  let size = 0;
  doc.forEach((block) => {
    if (group.length && startsGroup(block) && cutBefore(block, size)) {
      groups.push(group);
      group = [];
      size = 0;
    }
    group.push(block);
    size += block.nodeSize;
  });
  if (group.length) groups.push(group);
  return groups;
}

// tiptap-markdown's writer gathers the writing rules of every extension at each call; a write
// of many groups gathers them once.
function withRulesGathered(serializer: Serializer): Serializer {
  const { nodes, marks } = serializer as { nodes?: unknown; marks?: unknown };
  if (nodes === undefined || marks === undefined) return serializer;
  return Object.create(serializer, { nodes: { value: nodes }, marks: { value: marks } }) as Serializer;
}

interface WrittenGroup {
  blocks: readonly PmNode[];
  text: string;
}

const sameBlocks = (a: readonly PmNode[], b: readonly PmNode[]): boolean => a.length === b.length && a.every((block, i) => block === b[i]);

export function createGroupWriter(serializer: Serializer, options: GroupWriterOptions = {}): GroupWriter {
  const { prepare = (doc: PmNode) => doc, cutBefore = cutByFingerprint } = options;
  const written = new WeakMap<PmNode, WrittenGroup>();

  // The groups of each document asked about, and how many of the first ones the slices of
  // writing ahead found written: a slice goes on where the last one stopped instead of going
  // over the whole document again.
  const grouped = new WeakMap<PmNode, { groups: PmNode[][]; checked: number }>();
  const groupsFor = (doc: PmNode) => {
    let entry = grouped.get(doc);
    if (!entry) grouped.set(doc, (entry = { groups: groupsOf(doc, cutBefore), checked: 0 }));
    return entry;
  };

  const known = (group: PmNode[]): string | undefined => {
    const entry = written.get(group[0]);
    return entry && sameBlocks(entry.blocks, group) ? entry.text : undefined;
  };

  const writeGroup = (writer: Serializer, doc: PmNode, group: PmNode[]): string => {
    const { schema } = doc.type;
    const lead = schema.nodes.paragraph.create(null, schema.text(LEAD));
    const out = writer.serialize(prepare(doc.type.create(null, [lead, ...group])));
    const text = out === LEAD ? '' : out.slice(LEAD.length + 2);
    written.set(group[0], { blocks: group, text });
    return text;
  };

  return {
    write(doc) {
      let writer: Serializer | null = null;
      const pieces: string[] = [];
      for (const group of groupsFor(doc).groups) {
        const text = known(group) ?? writeGroup((writer ??= withRulesGathered(serializer)), doc, group);
        if (!text) continue;
        if (pieces.length) pieces.push(pieces[pieces.length - 1].endsWith('\n') ? '\n' : '\n\n');
        pieces.push(text);
      }
      return pieces.join('');
    },
    writeAhead(doc, more) {
      let writer: Serializer | null = null;
      const entry = groupsFor(doc);
      for (; entry.checked < entry.groups.length; entry.checked++) {
        const group = entry.groups[entry.checked];
        if (known(group) !== undefined) continue;
        if (!more(group.reduce((size, block) => size + block.nodeSize, 0))) return false;
        writeGroup((writer ??= withRulesGathered(serializer)), doc, group);
      }
      return true;
    },
  };
}
