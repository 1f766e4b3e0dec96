// The editor's Markdown settings and the written forms that differ from tiptap-markdown's.
import Code from '@tiptap/extension-code';
import Image from '@tiptap/extension-image';
import Table, { TableView } from '@tiptap/extension-table';
import { Node, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Transform } from '@tiptap/pm/transform';
import type MarkdownIt from 'markdown-it';
import type { Token } from 'markdown-it';
import type { MarkdownSerializerState } from 'prosemirror-markdown';
import { Markdown } from 'tiptap-markdown';
import TaskList from '@tiptap/extension-task-list';
import taskLists from 'markdown-it-task-lists';
import { useOnce } from '../util/markdown-it-once';
import { withWikilinksInnermost } from '../extensions/wikilink';
import { ENTITY_AMPERSAND, writeDestination, writeTitle } from '../util/markdown-destination';
import { isAllowedLinkTarget } from '../extensions/wikilink';
import { createGroupWriter } from './markdown-chunks';
import { serializeTable } from './markdown-table';
import { serializeBulletList, serializeListItem, serializeOrderedList, serializeTaskItem } from './markdown-lists';
import { mendReader, type ReaderParser } from './markdown-reader';

type WriterState = MarkdownSerializerState & { inAutolink?: boolean; inTable?: boolean; atBlockStart?: boolean; out: string };

const escapeAngles = (text: string): string => text.replace(/</g, '&lt;').replace(/>/g, '&gt;');

// Text: "<" and ">" as character references; verbatim inside "<…>" links and wikilinks;
// a line break inside a table cell would end the row, so it becomes a blank there. A "&" that
// spells a character reference with what follows gets a backslash, or the reader would turn the
// text into that character.
function serializeText(state: WriterState, node: PmNode): void {
  let text = node.text ?? '';
  if (state.inTable) text = text.replace(/\n/g, ' ');
  if (state.inAutolink) {
    state.text(text, false);
    return;
  }
  if (text.includes('__')) withUnderscoreRunsEscaped(state, () => writeEscapedText(state, text));
  else writeEscapedText(state, text);
}

// A "_" next to another is no underscore inside a word: "__init__", written "\__init_\_", would
// be read back with emphasis. Every "_" of such a run gets its backslash.
const UNDERSCORE_IN_RUN = /(?<!\\)_(?=\\?_)|(?<=_)_/g;

function withUnderscoreRunsEscaped(state: WriterState, write: () => void): void {
  const { esc } = state;
  state.esc = function (str: string, startOfLine?: boolean) {
    return esc.call(this, str, startOfLine).replace(UNDERSCORE_IN_RUN, '\\_');
  };
  try {
    write();
  } finally {
    state.esc = esc;
  }
}

function writeEscapedText(state: WriterState, text: string): void {
  text.split(ENTITY_AMPERSAND).forEach((piece, i) => {
    if (i) {
      state.text('\\&', false);
      state.atBlockStart = false;
    }
    if (piece) state.text(escapeAngles(piece));
  });
}

// A heading ending with a blank and "#" characters would lose them as a closing sequence.
function serializeHeading(state: WriterState, node: PmNode): void {
  state.write(state.repeat('#', node.attrs.level) + ' ');
  const start = state.out.length;
  state.renderInline(node, false);
  const closing = /(?:^|[ \t])(#+)$/.exec(state.out.slice(start));
  if (closing) state.out = state.out.slice(0, state.out.length - closing[1].length) + '\\' + closing[1];
  state.closeBlock(node);
}

// The writer notes where an emphasis opens before it writes what the line needs first (the blank
// line of a closed block, a quote's "> "), and later moves that opener forward over the
// characters at the noted place: a "> " would be cut up. So the line is begun before the text.
// A paragraph of nothing but hard breaks writes nothing, and begins no line.
function serializeParagraph(state: WriterState, node: PmNode): void {
  let writes = false;
  node.forEach((child) => (writes ||= child.type.name !== 'hardBreak'));
  if (writes) state.write();
  state.renderInline(node);
  state.closeBlock(node);
}

// A mark that starts on a hard break (the selection made bold began at a line's end) would open
// before the break, and the writer would move its opener over the break and the next line's
// prefix. A break shows no mark: it keeps only those of the text before it, and the mark opens
// after it.
function withBreakMarksFromBefore(doc: PmNode): PmNode {
  let tr: Transform | null = null;
  doc.descendants((node, pos, parent, index) => {
    if (node.type.name !== 'hardBreak' || !node.marks.length || !parent) return;
    const before = index > 0 ? parent.child(index - 1).marks : [];
    for (const mark of node.marks) if (!mark.isInSet(before)) (tr ??= new Transform(doc)).removeMark(pos, pos + 1, mark);
  });
  return tr ? (tr as Transform).doc : doc;
}

// A hard break has no form inside a pipe-table cell or a heading (a heading is one line: the
// backslash would stay in its text and the rest become a paragraph): a blank keeps the words apart.
function serializeHardBreak(state: WriterState, node: PmNode, parent: PmNode, index: number): void {
  for (let i = index + 1; i < parent.childCount; i++) {
    if (parent.child(i).type !== node.type) {
      if (state.inTable || parent.type.name === 'heading') state.write(' ');
      else {
        state.write('\\\n');
        // The next line's prefix, for an emphasis that opens it (as for a paragraph).
        state.write();
      }
      return;
    }
  }
}

function imageMarkdown(state: WriterState, node: PmNode): string {
  const { alt, src, title } = node.attrs as Record<string, string | null>;
  return '![' + state.esc(alt || '').replace(ENTITY_AMPERSAND, '\\&') + '](' + writeDestination(src || '', /[()]/g) + (title ? writeTitle(title) : '') + ')';
}

function serializeImage(state: WriterState, node: PmNode): void {
  const { href, linkTitle } = node.attrs as Record<string, string | null>;
  const image = imageMarkdown(state, node);
  const linked = href === null ? image : '[' + image + '](' + writeDestination(href, /[()"]/g) + (linkTitle ? writeTitle(linkTitle) : '') + ')';
  state.write(linked);
  // An image is a block: the next block starts after a blank line (not inside a table cell).
  if (!state.inTable) state.closeBlock(node);
}

// "data:" images of these types pass the reader's link check; the others never reach the
// document, so they cannot be saved into a file that would no longer open them.
const KEPT_DATA_IMAGE = /^data:image\/(gif|png|jpeg|webp);/i;

export function isKeptImageSource(src: string | null): boolean {
  if (!src) return false;
  return !/^data:/i.test(src.trim()) || KEPT_DATA_IMAGE.test(src.trim());
}

// The target of a link around an image (a badge): the image is a block, so it cannot carry the
// link mark; it keeps the target itself, which the link filter checks as for any link.
function imageLinkTarget(el: HTMLElement): string | null {
  const href = el.getAttribute('data-href');
  return href !== null && isAllowedLinkTarget(href) ? href : null;
}

export const ImageMd = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      href: {
        default: null,
        parseHTML: imageLinkTarget,
        renderHTML: (attrs: Record<string, unknown>) => (attrs.href === null ? {} : { 'data-href': attrs.href }),
      },
      linkTitle: {
        default: null,
        parseHTML: (el: HTMLElement) => (imageLinkTarget(el) === null ? null : el.getAttribute('data-link-title')),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.linkTitle ? { 'data-link-title': attrs.linkTitle } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'img[src]', getAttrs: (el: HTMLElement) => (isKeptImageSource(el.getAttribute('src')) ? null : false) }];
  },
  addStorage() {
    return { markdown: { serialize: serializeImage } };
  },
});

// An image inside a heading or a footnote definition, which are one line of text that a block
// would cut in two: there the image is inline, carrying the marks around it (a link) as text does.
export const InlineImageMd = Image.extend({
  name: 'inlineImage',
  addOptions() {
    return { inline: true, allowBase64: true, HTMLAttributes: {} };
  },
  parseHTML() {
    return [
      {
        tag: 'img[src]',
        context: 'heading/|footnoteDefinition/',
        priority: 60,
        getAttrs: (el: HTMLElement) => (isKeptImageSource(el.getAttribute('src')) ? null : false),
      },
    ];
  },
  addCommands() {
    return {};
  },
  addInputRules() {
    return [];
  },
  addStorage() {
    return {
      markdown: {
        serialize: (state: WriterState, node: PmNode) => state.write(imageMarkdown(state, node)),
      },
    };
  },
});

// A link without text ("[](target)"): there is no text to carry the link mark, so it is a node
// of its own, kept so that it is written back. A target the link filter refuses leaves nothing.
export const EmptyLink = Node.create({
  name: 'emptyLink',
  group: 'inline',
  inline: true,
  atom: true,
  addAttributes() {
    return {
      href: { default: '', parseHTML: (el: HTMLElement) => el.getAttribute('href') ?? '' },
      title: { default: null, parseHTML: (el: HTMLElement) => el.getAttribute('title') },
    };
  },
  parseHTML() {
    return [{ tag: 'a[href]:empty', priority: 60, getAttrs: (el: HTMLElement) => (isEmptyLinkKept(el) ? null : false) }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['a', { ...HTMLAttributes, 'data-empty-link': 'true' }];
  },
  addStorage() {
    return { markdown: { serialize: serializeEmptyLink } };
  },
});

export function isEmptyLinkKept(el: Element): boolean {
  const href = el.getAttribute('href') ?? '';
  return href === '' || isAllowedLinkTarget(href);
}

function serializeEmptyLink(state: WriterState, node: PmNode): void {
  const { href, title } = node.attrs as { href: string; title: string | null };
  state.write();
  // "![](…)" would be an image.
  if (/(^|[^\\])!$/.test(state.out.slice(-2))) state.out = state.out.slice(0, -1) + '\\!';
  state.write('[](' + writeDestination(href, /[()"]/g) + (title ? writeTitle(title) : '') + ')');
}

// A code span may be a link's text; it still takes no other formatting.
export const CodeMd = Code.extend({
  excludes: 'bold italic strike superscript subscript code',
});

// With resizable columns the table is drawn by a node view, which would drop the table's class.
export class MdTableView extends TableView {
  constructor(node: PmNode, cellMinWidth: number) {
    super(node, cellMinWidth);
    this.table.classList.add('md-table');
  }
}

export const TableMd = Table.extend({
  addStorage() {
    return { markdown: { serialize: serializeTable } };
  },
});

// An ordered list is not a task list: its items are hidden from the task-list rule, so that an
// ordered item opening with "[ ] " keeps that text. The rule looks for "list_item_open" tokens.
const HIDDEN_ITEM = 'ordered_list_item_open';

function hideOrderedItems(state: { tokens: Token[] }): void {
  const lists: string[] = [];
  for (const token of state.tokens) {
    if (token.type === 'bullet_list_open' || token.type === 'ordered_list_open') lists.push(token.type);
    else if (token.type === 'bullet_list_close' || token.type === 'ordered_list_close') lists.pop();
    else if (token.type === 'list_item_open' && lists[lists.length - 1] === 'ordered_list_open') token.type = HIDDEN_ITEM;
  }
}

function showOrderedItems(state: { tokens: Token[] }): void {
  for (const token of state.tokens) if (token.type === HIDDEN_ITEM) token.type = 'list_item_open';
}

// tiptap-markdown adds the task-list rule again before every parse; once is enough.
function taskListPlugin(md: MarkdownIt): void {
  md.use(taskLists);
  md.core.ruler.before('github-task-lists', 'ordered-items-hidden', hideOrderedItems);
  md.core.ruler.after('github-task-lists', 'ordered-items-shown', showOrderedItems);
}

export const TaskListMd = TaskList.extend({
  // Tight as the other lists: read from the reader's HTML, true for a list made in the editor.
  addAttributes() {
    return {
      ...this.parent?.(),
      tight: {
        default: true,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-tight') === 'true' || !element.querySelector('p'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.tight ? { 'data-tight': 'true' } : {}),
      },
    };
  },
  addStorage() {
    return {
      markdown: {
        serialize: serializeBulletList,
        parse: {
          setup(md: MarkdownIt) {
            useOnce(md, taskListPlugin);
          },
          updateDOM(element: HTMLElement) {
            element.querySelectorAll('.contains-task-list').forEach((list) => list.setAttribute('data-type', 'taskList'));
          },
        },
      },
    };
  },
});

// The written forms of nodes that come from the starter kit and the task item.
function patchStarterKitWriters(editor: Editor): void {
  const specs: Record<string, unknown> = {
    text: serializeText,
    paragraph: serializeParagraph,
    hardBreak: serializeHardBreak,
    heading: serializeHeading,
    bulletList: serializeBulletList,
    orderedList: serializeOrderedList,
    listItem: serializeListItem,
    taskItem: serializeTaskItem,
  };
  for (const extension of editor.extensionManager.extensions) {
    const serialize = specs[extension.name];
    if (!serialize) continue;
    const target = extension as unknown as { storage?: Record<string, unknown> };
    target.storage = { ...target.storage, markdown: { serialize } };
  }
}

/**
 * The document as the writer takes it: marked wikilinks inside their marks, hard breaks without
 * marks of their own. Both rewrites stay inside a block, so a group of blocks is rewritten alone.
 */
export function writtenForm(doc: PmNode): PmNode {
  return withWikilinksInnermost(withBreakMarksFromBefore(doc));
}

/** The editor's Markdown storage: its reader, its writer, and the writing of a document's groups ahead of a save. */
export interface MarkdownStorage {
  serializer: { serialize(doc: PmNode): string };
  parser: ReaderParser;
  getMarkdown(): string;
  writeAhead(doc: PmNode, more: (size: number) => boolean): boolean;
}

export const MarkdownDialect = Markdown.extend({
  onBeforeCreate() {
    patchStarterKitWriters(this.editor);
    this.parent?.();
    const storage = this.editor.storage.markdown as MarkdownStorage;
    mendReader(storage.parser);
    const groups = createGroupWriter(storage.serializer, { prepare: writtenForm });
    storage.getMarkdown = () => groups.write(this.editor.state.doc);
    storage.writeAhead = (doc, more) => groups.writeAhead(doc, more);
  },
}).configure({
  html: false,
  tightLists: true,
  bulletListMarker: '-',
  linkify: true,
  breaks: false,
  transformPastedText: true,
  transformCopiedText: false,
});
