// Composition root of the page.
import type { Editor } from '@tiptap/core';
import { initPage } from './main/page';
import { createEditor } from './main/editor';
import { initCommands } from './main/commands';

export { CodeBlockWithCopy } from './main/code-block';

type ChangeListener = (editor: Editor) => void;
const changeListeners: ChangeListener[] = [];

// The update notification: the workspace marks the document modified and refreshes its
// status, the search bar its counter.
export function onEditorChange(listener: ChangeListener): void {
  changeListeners.push(listener);
}

function editorHost(): HTMLElement {
  const existing = document.getElementById('editor');
  if (existing) return existing;
  const host = document.createElement('div');
  host.id = 'editor';
  (document.getElementById('app') ?? document.body).appendChild(host);
  return host;
}

initPage();

export const editor = createEditor(editorHost(), {
  onChange: (ed) => changeListeners.forEach((listener) => listener(ed)),
});

// Every member is wired at composition: the workspace, the panels, search and the preferences
// pass their own functions here. Until then each one does nothing.
const later = async () => {};
initCommands(editor, {
  newTab: later, saveSession: () => {}, openFileDialog: later, saveFile: later, saveFileAs: later,
  showRecents: later, exportPdf: later, exportHtml: later, activeIdx: () => -1, closeTab: later,
  nextTab: () => {}, reopenClosed: later, toggleOutline: () => {}, toggleStats: () => {},
  toggleReadingMode: () => {}, exitReadingMode: () => {}, presentation: { open: () => {}, isOpen: () => false },
  openSearch: () => {}, searchGoto: () => {}, updateSearchCount: () => {}, openWikilink: later,
  openPrefs: () => {}, quitApp: later,
});
