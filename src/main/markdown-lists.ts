// Written form of lists and their items.
//
// Every block of an item is written inside the item. An item whose first block is not a
// paragraph is read with an empty paragraph before that block; the block is then written on
// the marker's line. A tight list is written tight when every block of its items can follow the
// one before without a blank line (a heading, a code block, a quote, an image…); otherwise it is
// written loose, since the reader would take it so. Bullet lists and task lists that directly
// follow one another alternate "-" and "*", which keeps them two lists on a re-read.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { MarkdownSerializerState } from 'prosemirror-markdown';

type ListState = MarkdownSerializerState & { inTightList?: boolean; out: string; closed: PmNode | null; flushClose(size?: number): void };

const LISTS = new Set(['bulletList', 'orderedList', 'taskList']);
const BULLETED = new Set(['bulletList', 'taskList']);
// Blocks after which any block may start on the next line.
const CLOSED = new Set(['heading', 'codeBlock', 'horizontalRule']);
// Blocks that may start on the line after a paragraph or an image without joining it.
const INTERRUPTING = new Set(['heading', 'codeBlock', 'blockquote', 'image', 'table']);

const isList = (node: PmNode): boolean => LISTS.has(node.type.name);

function leadsWithEmptyParagraph(item: PmNode): boolean {
  const first = item.firstChild;
  return item.childCount > 1 && first?.type.name === 'paragraph' && first.content.size === 0;
}

// An image is read out of its item's text: the text after it goes on after it, in a tight item.
const isImageThenText = (prev: PmNode, next: PmNode): boolean => prev.type.name === 'image' && next.type.name === 'paragraph';

// A paragraph after an image that begins with a blank was on the image's line (a tight item's
// text is read with its blanks there): it goes back there.
function continuesImageLine(prev: PmNode, next: PmNode): boolean {
  return isImageThenText(prev, next) && /^[ \t]/.test(next.firstChild?.text ?? '');
}

function followsWithoutBlank(prev: PmNode, next: PmNode): boolean {
  if (isList(next) || isImageThenText(prev, next)) return true;
  if (CLOSED.has(prev.type.name)) return true;
  return (prev.type.name === 'paragraph' || prev.type.name === 'image') && INTERRUPTING.has(next.type.name);
}

function canBeTight(list: PmNode): boolean {
  let ok = true;
  list.forEach((item) => {
    const from = leadsWithEmptyParagraph(item) ? 1 : 0;
    for (let i = from + 1; ok && i < item.childCount; i++) ok = followsWithoutBlank(item.child(i - 1), item.child(i));
  });
  return ok;
}

// The blocks of an item (or task item); inside a tight list they follow each other line by line.
export function serializeItemContent(state: ListState, item: PmNode): void {
  const from = leadsWithEmptyParagraph(item) ? 1 : 0;
  for (let i = from; i < item.childCount; i++) {
    const child = item.child(i);
    if (i > from && state.inTightList && continuesImageLine(item.child(i - 1), child)) state.closed = null;
    else if (i > from && state.inTightList && !isList(child)) state.flushClose(1);
    // "- ---" would be one rule, not an item holding one.
    if (i === from && child.type.name === 'horizontalRule') {
      state.write('___');
      state.closeBlock(child);
    } else state.render(child, item, i);
  }
}

// A checkbox's "[ ] " or "[x] " opening an ordered item is text there (an ordered list is not a
// task list): it is written as it reads, without the backslashes that text brackets get.
const OPENING_BOX = /^\\\[([ xX])\\\] $/;

export function serializeListItem(serializer: MarkdownSerializerState, node: PmNode, parent?: PmNode): void {
  const state = serializer as ListState;
  const start = state.out.length;
  serializeItemContent(state, node);
  if (parent?.type.name !== 'orderedList') return;
  const box = OPENING_BOX.exec(state.out.slice(start, start + 6));
  if (box) state.out = state.out.slice(0, start) + `[${box[1]}] ` + state.out.slice(start + 6);
}

export function serializeTaskItem(state: MarkdownSerializerState, node: PmNode): void {
  state.write(node.attrs.checked ? '[x] ' : '[ ] ');
  serializeItemContent(state as ListState, node);
}

// How many lists of the same family come directly before this one.
function adjacentBefore(node: PmNode, parent: PmNode, index: number, family: (n: PmNode) => boolean): number {
  let count = 0;
  while (index - count > 0 && family(parent.child(index - count - 1)) && family(node)) count++;
  return count;
}

function asWritten(list: PmNode): PmNode {
  return list.attrs.tight && !canBeTight(list) ? list.type.create({ ...list.attrs, tight: false }, list.content, list.marks) : list;
}

// A list that mixes task items and plain items is read as a task list and a bullet list in a
// row; such lists are written as the one list they came from, on consecutive lines when tight.
export function serializeBulletList(state: MarkdownSerializerState, node: PmNode, parent: PmNode, index: number): void {
  const previous = index > 0 ? parent.child(index - 1) : null;
  const joined = previous !== null && BULLETED.has(previous.type.name) && previous.type !== node.type;
  const marker = adjacentBefore(node, parent, index, (n) => n.type === node.type) % 2 ? '* ' : '- ';
  const list = asWritten(node);
  if (joined && list.attrs.tight && asWritten(previous).attrs.tight) (state as ListState).flushClose(1);
  state.renderList(list, '  ', () => (joined ? markerOf(previous, parent, index - 1) : marker));
}

function markerOf(list: PmNode, parent: PmNode, index: number): string {
  return adjacentBefore(list, parent, index, (n) => n.type === list.type) % 2 ? '* ' : '- ';
}

export function serializeOrderedList(state: MarkdownSerializerState, node: PmNode, parent: PmNode, index: number): void {
  const start: number = node.attrs.start || 1;
  const width = String(start + node.childCount - 1).length;
  const separator = adjacentBefore(node, parent, index, (n) => n.type === node.type) % 2 ? ') ' : '. ';
  state.renderList(asWritten(node), state.repeat(' ', width + 2), (i) => {
    const number = String(start + i);
    return state.repeat(' ', width - number.length) + number + separator;
  });
}
