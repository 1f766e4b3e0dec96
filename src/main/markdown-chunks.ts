// Writing a long document in pieces.
//
// The Markdown writer builds its output in one string and reads its last character at every
// step; on a long output each of those reads copies the whole string, so one pass over a large
// document takes quadratic time. Writing groups of top-level blocks separately and joining them
// keeps every string short. A group only ever starts at a non-empty paragraph or heading, where
// the writer would put exactly one blank line (nothing else, such as list adjacency or ordered
// list delimiters, crosses that place), so the joined text is the same as one pass would give.
import type { Node as PmNode } from '@tiptap/pm/model';

const GROUP_SIZE = 8192;

interface Serializer {
  serialize(content: PmNode): string;
}

// tiptap-markdown's writer skips its clean-up of emphasis delimiters (moving an opener that
// could not open, a closer that could not close) for a mark opened at the very first character
// of its output: it tests that offset for truth. So every group is written after a one-letter
// paragraph, which a paragraph always leaves followed by exactly one blank line, and that lead
// is cut off again.
const LEAD = 'x';

function writeGroup(serializer: Serializer, doc: PmNode, group: PmNode[]): string {
  const { schema } = doc.type;
  const lead = schema.nodes.paragraph.create(null, schema.text(LEAD));
  const text = serializer.serialize(doc.type.create(doc.attrs, [lead, ...group]));
  return text === LEAD ? '' : text.slice(LEAD.length + 2);
}

const isEmptyParagraph = (node: PmNode): boolean => node.type.name === 'paragraph' && node.content.size === 0;

const startsGroup = (node: PmNode): boolean =>
  (node.type.name === 'paragraph' || node.type.name === 'heading') && node.content.size > 0;

export function serializeInGroups(serializer: Serializer, doc: PmNode, groupSize = GROUP_SIZE): string {
  const pieces: string[] = [];
  let group: PmNode[] = [];
  let size = 0;
  const flush = () => {
    if (!group.length) return;
    const text = writeGroup(serializer, doc, group);
    group = [];
    size = 0;
    if (!text) return;
    if (pieces.length) pieces.push(pieces[pieces.length - 1].endsWith('\n') ? '\n' : '\n\n');
    pieces.push(text);
  };
  let leading = true;
  doc.forEach((child) => {
    // Empty paragraphs write nothing; before the first block they would leave a line break.
    if (leading && isEmptyParagraph(child)) return;
    leading = false;
    if (size >= groupSize && startsGroup(child)) flush();
    group.push(child);
    size += child.nodeSize;
  });
  flush();
  return pieces.join('');
}
