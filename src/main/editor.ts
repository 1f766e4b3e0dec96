// The page's one rich-text editor: its components in order, loading, writing and live options.
import { Editor, type AnyExtension } from '@tiptap/core';
import CharacterCount from '@tiptap/extension-character-count';
import TableRow from '@tiptap/extension-table-row';
import TaskItem from '@tiptap/extension-task-item';
import type { Node as PmNode } from '@tiptap/pm/model';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import StarterKit from '@tiptap/starter-kit';
import { AutoClosePairs } from '../extensions/autoclose';
import { FootnoteDefinition, FootnoteReference } from '../extensions/footnotes';
import { SearchReplace, getSearchState } from '../extensions/search-replace';
import { EditorShortcuts } from '../extensions/shortcuts';
import { SubscriptMd, SuperscriptMd } from '../extensions/sup-sub';
import { withTouchedTableRepair } from '../extensions/table-fix';
import { WikiLink, isAllowedLinkTarget } from '../extensions/wikilink';
import { DocumentFigures } from '../stats';
import { CodeBlockWithCopy } from './code-block';
import { CodeMd, EmptyLink, ImageMd, InlineImageMd, MarkdownDialect, MdTableView, TableMd, TaskListMd } from './markdown-dialect';
import { TableCellMd, TableHeaderMd } from './markdown-table';
import { tokenReader } from './markdown-tokens';
import { underLiveConfiguration } from './shared-configuration';
import { READ_PART } from '../util/read-part';
import { KEEP_DRAWN_RANGE } from '../util/large-doc';
import { dropTransactionsThatChangeNothing } from './no-op-transactions';
import type MarkdownIt from 'markdown-it';
import type { Token } from 'markdown-it';

export interface EditorPrefs {
  autoClosePairs: boolean;
  dateFormat: string;
  datetimeFormat: string;
}

export const DEFAULT_EDITOR_PREFS: EditorPrefs = {
  autoClosePairs: true,
  dateFormat: 'YYYY-MM-DD',
  datetimeFormat: 'YYYY-MM-DD HH:mm:ss',
};

export interface EditorSetup {
  prefs?: EditorPrefs;
  // Replaces the search-and-replace component (tests may pass a configured one).
  searchReplace?: AnyExtension;
  // The update notification: every change made by typing or a command, never a load.
  onChange?: (editor: Editor) => void;
  autofocus?: boolean;
}

// Table editing as the table extension has it, its repair after each change limited to the
// top-level blocks the change touched.
const TableEditing = TableMd.extend({
  addProseMirrorPlugins() {
    return withTouchedTableRepair(this.parent?.() ?? []);
  },
});

export function editorExtensions(prefs: EditorPrefs = DEFAULT_EDITOR_PREFS, searchReplace?: AnyExtension): AnyExtension[] {
  return [
    StarterKit.configure({ heading: { levels: [1, 2, 3, 4, 5, 6] }, codeBlock: false, code: false }),
    CodeMd,
    CodeBlockWithCopy,
    WikiLink.configure({
      openOnClick: false,
      autolink: true,
      HTMLAttributes: { target: null, rel: 'noopener noreferrer nofollow', class: null },
      isAllowedUri: (url) => isAllowedLinkTarget(url),
    }),
    FootnoteReference,
    FootnoteDefinition,
    ImageMd.configure({ inline: false }),
    InlineImageMd,
    EmptyLink,
    TaskListMd,
    TaskItem.configure({ nested: true }),
    TableEditing.configure({ View: MdTableView, resizable: true, handleWidth: 5, cellMinWidth: 25, HTMLAttributes: { class: 'md-table' } }),
    TableRow,
    TableCellMd,
    TableHeaderMd,
    CharacterCount.configure({ limit: null, mode: 'textSize' }),
    DocumentFigures,
    SuperscriptMd,
    SubscriptMd,
    AutoClosePairs.configure({ enabled: prefs.autoClosePairs }),
    EditorShortcuts.configure({ dateFormat: prefs.dateFormat, datetimeFormat: prefs.datetimeFormat }),
    searchReplace ?? SearchReplace,
    MarkdownDialect,
  ];
}

export function createEditor(element: HTMLElement, setup: EditorSetup = {}): Editor {
  const { onChange } = setup;
  const editor = new Editor({
    element,
    extensions: editorExtensions(setup.prefs, setup.searchReplace),
    content: '',
    autofocus: setup.autofocus ?? true,
    onUpdate: ({ editor }) => onChange?.(editor as Editor),
  });
  dropTransactionsThatChangeNothing(editor.view);
  return editor;
}

type MarkdownStorage = { getMarkdown(): string };

// The whole document in the program's Markdown dialect.
export function getMarkdown(editor: Editor): string {
  return (editor.storage.markdown as MarkdownStorage).getMarkdown();
}

// The Markdown of a state that is not in the editor (a tab in the background). The writer reads
// the editor's state, so it is shown that state for the call; nothing is drawn meanwhile.
export function markdownOfState(editor: Editor, state: EditorState): string {
  const view = editor.view as unknown as { state: EditorState };
  const live = view.state;
  if (state === live) return getMarkdown(editor);
  view.state = state;
  try {
    return getMarkdown(editor);
  } finally {
    view.state = live;
  }
}

// A search under way goes on in the document put into the editor.
function carrySearch(editor: Editor, search: ReturnType<typeof getSearchState>): void {
  if (search.term || getSearchState(editor.state).term) editor.commands.setSearch(search.term, search.regex);
}

// The document of a Markdown text read straight from the reader's tokens, or null for a text
// that only the HTML path reads (which then does).
export function readMarkdownDocument(editor: Editor, markdown: string, part = false): PmNode | null {
  return tokenReader(editor.schema, markdownReader(editor)).read(markdown, part);
}

// Replaces the whole document with a Markdown text, without an update notification, and starts
// a fresh undo history so that undo never brings back the previous document. Loading is no
// typing: the document goes straight into a new state, where the link extension's autolink
// never sees it (the HTML path tells it to skip its transaction).
export function loadMarkdown(editor: Editor, markdown: string): void {
  const doc = readMarkdownDocument(editor, markdown);
  if (!doc) {
    loadMarkdownThroughHtml(editor, markdown);
    return;
  }
  putFreshState(editor, doc);
}

// The same through the HTML that markdown-it renders and the schema's HTML rules.
export function loadMarkdownThroughHtml(editor: Editor, markdown: string): void {
  editor.chain().setMeta('preventAutolink', true).setContent(markdown, false).run();
  putFreshState(editor, editor.state.doc);
}

// A document into the editor in a state of its own (fresh plugin states, the caret at the
// start), under the live configuration: the plugin views are told of it as of any other state
// instead of being taken down and built again.
function putFreshState(editor: Editor, doc: PmNode): void {
  const search = getSearchState(editor.state);
  const fresh = EditorState.create({ doc, plugins: editor.state.plugins, selection: TextSelection.atStart(doc) });
  editor.view.updateState(underLiveConfiguration(fresh, editor.state));
  carrySearch(editor, search);
}

// Reading a long text in parts. A part starts at a heading line that follows a blank line,
// outside fenced code: nothing before such a line changes how the rest reads, unless the text
// has link reference definitions, which act across the whole text (it is then one part). A
// heading at the line's start ends every list and quote, so only a fence of the top level can
// run past it. The line scan follows the fences at the line's start as the reader does; a part
// with a fence line it cannot place (indented, so maybe inside an item; a run of backticks
// that opens no fence; line ends of a lone carriage return) is checked by the reader itself.
const FENCE = /^( {0,3})(`{3,}|~{3,})([^]*)$/;
const HEADING_LINE = /^#{1,6}(?:[ \t]|$)/;
const REFERENCE_DEFINITION = /^ {0,3}\[(?!\^)(?:[^\]\\]|\\.)+\]:/m;
const LONE_CARRIAGE_RETURN = /\r(?!\n)/;

/** The reader of the editor's Markdown. */
export function markdownReader(editor: Editor): MarkdownIt {
  return (editor.storage.markdown as { parser: { md: MarkdownIt } }).parser.md;
}

/** Whether a text may be read in parts: link reference definitions act across the whole text. */
export function readsInParts(markdown: string): boolean {
  return !REFERENCE_DEFINITION.test(markdown);
}

/**
 * The end of the part that starts at `from` (the text's start or the end of a part before):
 * the first place to cut at least `size` further on, or the end of the text. With the reader,
 * a place inside a fence that the scan could not follow is passed over.
 */
export function partEnd(markdown: string, from: number, size: number, md: MarkdownIt | null = null): number {
  const least = from + Math.max(1, size);
  let scanFrom = from;
  let unsure = false;
  for (;;) {
    const scan = scanForCut(markdown, scanFrom, least);
    unsure ||= scan.unsure || LONE_CARRIAGE_RETURN.test(markdown.slice(scanFrom, scan.end));
    if (scan.end >= markdown.length || !md || !unsure) return scan.end;
    const open = openFence(md, markdown.slice(from, scan.end));
    if (!open) return scan.end;
    // The fence runs to its closing line in the whole text: the next place is after it.
    scanFrom = closingLineEnd(markdown, scan.end, open);
    if (scanFrom >= markdown.length) return markdown.length;
  }
}

// The first heading line after a blank line outside fences, from `from` and not before `least`,
// and whether a fence line the scan cannot place came before it.
function scanForCut(markdown: string, from: number, least: number): { end: number; unsure: boolean } {
  let fence: string | null = null;
  let unsure = false;
  let blankBefore = false;
  for (let at = from; at < markdown.length; ) {
    const end = markdown.indexOf('\n', at);
    const lineEnd = end < 0 ? markdown.length : end;
    // Only a line that may open or close a fence, or be a heading, needs a closer look.
    const lead = markdown.charCodeAt(at);
    if (lead === 0x23 /* # */ || lead === 0x20 || lead === 0x60 /* ` */ || lead === 0x7e /* ~ */) {
      const line = markdown.slice(at, lineEnd);
      const fenceLine = FENCE.exec(line);
      if (fenceLine) {
        if (fenceLine[1]) unsure = true;
        if (fence) {
          if (closes(line, fence)) fence = null;
        } else if (fenceLine[2][0] === '`' && fenceLine[3].includes('`')) {
          unsure = true;
        } else {
          fence = fenceLine[2];
        }
      } else if (!fence && blankBefore && at >= least && HEADING_LINE.test(line)) {
        return { end: at, unsure };
      }
    }
    blankBefore = isBlankLine(markdown, at, lineEnd);
    at = lineEnd + 1;
  }
  return { end: markdown.length, unsure };
}

function isBlankLine(markdown: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const c = markdown.charCodeAt(i);
    // What String.prototype.trim() takes away, in the ASCII range; other blanks mean a line of text.
    if (c !== 0x20 && c !== 0x09 && c !== 0x0d && c !== 0x0b && c !== 0x0c) {
      if (c < 0x80) return false;
      return markdown.slice(from, to).trim() === '';
    }
  }
  return true;
}

// The marker of a fence of the document's top level that the reader leaves open at the end of
// `part`, or null. Only the blocks are read; an open fence is the part's last block.
function openFence(md: MarkdownIt, part: string): string | null {
  const tokens: Token[] = [];
  const source = part.replace(/\r\n?/g, '\n').replace(/\0/g, '\ufffd');
  md.block.parse(source, md, {}, tokens);
  const last = tokens[tokens.length - 1];
  if (!last || last.type !== 'fence' || last.level !== 0 || !last.map) return null;
  const [first, end] = last.map;
  const lines = source.split('\n');
  return end - 1 > first && closes(lines[end - 1], last.markup) ? null : last.markup;
}

// A line that closes a fence opened by `marker` at the top level: up to three spaces, at least
// as many marker characters, then blanks only.
function closes(line: string, marker: string): boolean {
  const m = /^ {0,3}(`+|~+)[ \t]*\r?$/.exec(line);
  return !!m && m[1][0] === marker[0] && m[1].length >= marker.length;
}

// Where the line after the one that closes the fence ends, from `from` on (the text's end when
// the fence is never closed).
function closingLineEnd(markdown: string, from: number, marker: string): number {
  for (let at = from; at < markdown.length; ) {
    const end = markdown.indexOf('\n', at);
    const lineEnd = end < 0 ? markdown.length : end;
    if (closes(markdown.slice(at, lineEnd), marker)) return lineEnd + 1;
    at = lineEnd + 1;
  }
  return markdown.length;
}

export function markdownParts(markdown: string, partSize: number, firstSize = partSize, md: MarkdownIt | null = null): string[] {
  if (markdown.length <= firstSize || !readsInParts(markdown)) return [markdown];
  const parts: string[] = [];
  for (let start = 0; start < markdown.length; ) {
    const end = partEnd(markdown, start, parts.length ? partSize : firstSize, md);
    parts.push(markdown.slice(start, end));
    start = end;
  }
  return parts;
}

// A part is read in pieces of about this many characters, cut where parts are: the reader's
// tokens of a piece are dropped before the next piece is read, so that they die young instead
// of piling up in long-lived memory, which makes reading a long part about twice as fast.
const READ_PIECE = 32 * 1024;

// Adds a part of a text being read to the end of the document: not typing, not undoable, no
// update notification. The blocks of its pieces go in together, in one change. `inParts`: the
// whole text was found to read in parts, so each part does too, without looking again.
export function appendMarkdown(editor: Editor, markdown: string, inParts = readsInParts(markdown)): void {
  const md = markdownReader(editor);
  const inPieces = markdown.length > READ_PIECE && inParts;
  let blocks: PmNode[] = [];
  const putIn = () => {
    if (!blocks.length) return;
    const { tr } = editor.state;
    tr.insert(tr.doc.content.size, blocks);
    editor.view.dispatch(tr.setMeta('preventAutolink', true).setMeta('addToHistory', false).setMeta('preventUpdate', true).setMeta(READ_PART, true));
    blocks = [];
  };
  let start = 0;
  do {
    const end = inPieces ? partEnd(markdown, start, READ_PIECE, md) : markdown.length;
    const piece = markdown.slice(start, end);
    const doc = readMarkdownDocument(editor, piece, true);
    if (doc) {
      doc.forEach((block) => blocks.push(block));
    } else {
      putIn();
      appendMarkdownThroughHtml(editor, piece);
    }
    start = end;
  } while (start < markdown.length);
  putIn();
}

export function appendMarkdownThroughHtml(editor: Editor, markdown: string): void {
  editor
    .chain()
    .setMeta('preventAutolink', true)
    .setMeta('addToHistory', false)
    .setMeta('preventUpdate', true)
    .insertContentAt(editor.state.doc.content.size, markdown, { updateSelection: false, parseOptions: { preserveWhitespace: false } })
    .run();
}

// Puts back a state taken out of the editor earlier, with its own undo history and the blocks
// it had drawn, the caret at the start as after a load, and without an update notification.
// The drawn blocks stay where the view was left: the caret's block is drawn apart.
export function restoreState(editor: Editor, saved: EditorState): void {
  const search = getSearchState(editor.state);
  const state = underLiveConfiguration(saved, editor.state);
  const atStart = state.tr.setSelection(TextSelection.atStart(state.doc)).setMeta('addToHistory', false).setMeta(KEEP_DRAWN_RANGE, true);
  editor.view.updateState(state.selection.eq(atStart.selection) ? state : state.apply(atStart));
  carrySearch(editor, search);
}

function extensionOptions(editor: Editor, name: string): Record<string, unknown> | undefined {
  return editor.extensionManager.extensions.find((e) => e.name === name)?.options as Record<string, unknown> | undefined;
}

// Preference changes take effect at the next key press: the extensions read these objects then.
export function setLiveOptions(editor: Editor, prefs: Partial<EditorPrefs>): void {
  const autoClose = extensionOptions(editor, 'autoClosePairs');
  if (autoClose && prefs.autoClosePairs !== undefined) autoClose.enabled = prefs.autoClosePairs;
  const shortcuts = extensionOptions(editor, 'editorShortcuts');
  if (shortcuts && prefs.dateFormat !== undefined) shortcuts.dateFormat = prefs.dateFormat;
  if (shortcuts && prefs.datetimeFormat !== undefined) shortcuts.datetimeFormat = prefs.datetimeFormat;
}
