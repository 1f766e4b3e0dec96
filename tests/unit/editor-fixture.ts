// An editor on a detached element, as the page builds it, for the dialect and extension tests.
import type { Editor, JSONContent } from '@tiptap/core';
import { afterEach } from 'vitest';
import { createEditor, getMarkdown, loadMarkdown, type EditorPrefs, DEFAULT_EDITOR_PREFS } from '../../src/main/editor';

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
});

export function makeEditor(prefs: EditorPrefs = DEFAULT_EDITOR_PREFS, onChange?: (e: Editor) => void): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  const editor = createEditor(element, { prefs, autofocus: false, onChange });
  made.push(editor);
  return editor;
}

export function read(markdown: string, editor = makeEditor()): Editor {
  loadMarkdown(editor, markdown);
  return editor;
}

export const write = (editor: Editor): string => getMarkdown(editor);
export const roundTrip = (markdown: string): string => write(read(markdown));
export const html = (markdown: string): string => read(markdown).getHTML();

// The intermediate HTML of the reader, as its renderer writes it (the reader is set up by the
// editor's first parse, at creation).
export function readerHtml(markdown: string, editor = makeEditor()): string {
  const parser = (editor.storage.markdown as { parser: { md: { render(s: string): string } } }).parser;
  return parser.md.render(markdown);
}

// Types text as the keyboard would: each character goes through the typing hooks, and is
// inserted by the editor when none takes it.
export function type(editor: Editor, text: string): void {
  const { view } = editor;
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (f) => f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

// The Markdown text of a document given as JSON.
export function writeDoc(content: JSONContent): string {
  const editor = makeEditor();
  editor.commands.setContent(content, false);
  return write(editor);
}
