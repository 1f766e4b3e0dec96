// The page's one rich-text editor: its components in order, loading, writing and live options.
import { Editor, type AnyExtension } from '@tiptap/core';
import CharacterCount from '@tiptap/extension-character-count';
import TableRow from '@tiptap/extension-table-row';
import TaskItem from '@tiptap/extension-task-item';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import StarterKit from '@tiptap/starter-kit';
import { AutoClosePairs } from '../extensions/autoclose';
import { FootnoteDefinition, FootnoteReference } from '../extensions/footnotes';
import { SearchReplace, getSearchState } from '../extensions/search-replace';
import { EditorShortcuts } from '../extensions/shortcuts';
import { SubscriptMd, SuperscriptMd } from '../extensions/sup-sub';
import { WikiLink, isAllowedLinkTarget } from '../extensions/wikilink';
import { CodeBlockWithCopy } from './code-block';
import { CodeMd, ImageMd, MarkdownDialect, MdTableView, TableMd, TaskListMd } from './markdown-dialect';
import { TableCellMd, TableHeaderMd } from './markdown-table';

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
    TaskListMd,
    TaskItem.configure({ nested: true }),
    TableMd.configure({ View: MdTableView, resizable: true, handleWidth: 5, cellMinWidth: 25, HTMLAttributes: { class: 'md-table' } }),
    TableRow,
    TableCellMd,
    TableHeaderMd,
    CharacterCount.configure({ limit: null, mode: 'textSize' }),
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
  return new Editor({
    element,
    extensions: editorExtensions(setup.prefs, setup.searchReplace),
    content: '',
    autofocus: setup.autofocus ?? true,
    onUpdate: ({ editor }) => onChange?.(editor as Editor),
  });
}

type MarkdownStorage = { getMarkdown(): string };

// The whole document in the program's Markdown dialect.
export function getMarkdown(editor: Editor): string {
  return (editor.storage.markdown as MarkdownStorage).getMarkdown();
}

// Replaces the whole document with a Markdown text, without an update notification, and starts
// a fresh undo history so that undo never brings back the previous document.
// A search under way goes on in the loaded document.
export function loadMarkdown(editor: Editor, markdown: string): void {
  const search = getSearchState(editor.state);
  editor.commands.setContent(markdown, false);
  const { doc, plugins } = editor.state;
  editor.view.updateState(EditorState.create({ doc, plugins, selection: TextSelection.atStart(doc) }));
  if (search.term) editor.commands.setSearch(search.term, search.regex);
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
