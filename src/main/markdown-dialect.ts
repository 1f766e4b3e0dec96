// The editor's Markdown settings and the written forms that differ from tiptap-markdown's.
import Image from '@tiptap/extension-image';
import Table, { TableView } from '@tiptap/extension-table';
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type MarkdownIt from 'markdown-it';
import type { MarkdownSerializerState } from 'prosemirror-markdown';
import { Markdown } from 'tiptap-markdown';
import TaskList from '@tiptap/extension-task-list';
import taskLists from 'markdown-it-task-lists';
import { useOnce } from '../util/markdown-it-once';
import { withWikilinksInnermost } from '../extensions/wikilink';
import { writeDestination } from '../util/markdown-destination';
import { serializeInGroups } from './markdown-chunks';
import { serializeTable } from './markdown-table';

type WriterState = MarkdownSerializerState & { inAutolink?: boolean; inTable?: boolean };

const escapeAngles = (text: string): string => text.replace(/</g, '&lt;').replace(/>/g, '&gt;');

// Text: "<" and ">" as character references; verbatim inside "<…>" links and wikilinks;
// a line break inside a table cell would end the row, so it becomes a blank there.
function serializeText(state: WriterState, node: PmNode): void {
  let text = node.text ?? '';
  if (state.inTable) text = text.replace(/\n/g, ' ');
  if (state.inAutolink) state.text(text, false);
  else state.text(escapeAngles(text));
}

// A hard break has no form inside a pipe-table cell or a heading (a heading is one line: the
// backslash would stay in its text and the rest become a paragraph): a blank keeps the words apart.
function serializeHardBreak(state: WriterState, node: PmNode, parent: PmNode, index: number): void {
  for (let i = index + 1; i < parent.childCount; i++) {
    if (parent.child(i).type !== node.type) {
      state.write(state.inTable || parent.type.name === 'heading' ? ' ' : '\\\n');
      return;
    }
  }
}

function serializeImage(state: WriterState, node: PmNode): void {
  const { alt, src, title } = node.attrs as { alt: string | null; src: string | null; title: string | null };
  state.write(
    '![' +
      state.esc(alt || '') +
      '](' +
      writeDestination(src || '', /[()]/g) +
      (title ? ' "' + title.replace(/"/g, '\\"') + '"' : '') +
      ')',
  );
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

export const ImageMd = Image.extend({
  parseHTML() {
    return [{ tag: 'img[src]', getAttrs: (el: HTMLElement) => (isKeptImageSource(el.getAttribute('src')) ? null : false) }];
  },
  addStorage() {
    return { markdown: { serialize: serializeImage } };
  },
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

// tiptap-markdown adds the task-list rule again before every parse; once is enough.
function taskListPlugin(md: MarkdownIt): void {
  md.use(taskLists);
}

export const TaskListMd = TaskList.extend({
  addStorage() {
    return {
      markdown: {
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

// The written forms of nodes that come from the starter kit.
function patchStarterKitWriters(editor: Editor): void {
  const specs: Record<string, unknown> = { text: serializeText, hardBreak: serializeHardBreak };
  for (const extension of editor.extensionManager.extensions) {
    const serialize = specs[extension.name];
    if (!serialize) continue;
    const target = extension as unknown as { storage?: Record<string, unknown> };
    target.storage = { ...target.storage, markdown: { serialize } };
  }
}

export const MarkdownDialect = Markdown.extend({
  onBeforeCreate() {
    patchStarterKitWriters(this.editor);
    this.parent?.();
    const storage = this.editor.storage.markdown as { serializer: { serialize(doc: PmNode): string }; getMarkdown(): string };
    storage.getMarkdown = () => serializeInGroups(storage.serializer, withWikilinksInnermost(this.editor.state.doc));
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
