// Composition root of the page.
import type { Editor } from '@tiptap/core';
import { initPage } from './main/page';
import { createEditor, loadMarkdown } from './main/editor';
import { initCommands } from './main/commands';
import {
  applyOutlineForCurrent, exitReadingMode, initPanels, openPresentation, presentation, refreshPanels,
  toggleOutline, toggleReadingMode, toggleStats,
} from './main/panels';
import { initSearchBar, isSearchOpen, openSearch, searchStep, updateSearchCount } from './main/search-bar';
import { openWikilink } from './main/wikilink-nav';
import { invoke } from './shell';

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

// Panels, view modes, search and wikilinks. Until tabs exist, a followed wikilink replaces the
// one document shown.
let currentPath: string | null = null;
initPanels(editor, { getCurrentPath: () => currentPath });
initSearchBar(editor, {
  getCurrentPath: () => currentPath,
  openPath: async (path: string) => {
    try {
      loadMarkdown(editor, await invoke<string>('read_file', { path }));
    } catch (error) {
      alert("Erreur d'ouverture : " + String(error));
      return;
    }
    currentPath = path;
    refreshPanels();
    await applyOutlineForCurrent();
  },
});
onEditorChange(() => {
  refreshPanels();
  if (isSearchOpen()) updateSearchCount();
});

// Every member not yet given by its module is wired at composition and does nothing until then.
const later = async () => {};
initCommands(editor, {
  newTab: later, saveSession: () => {}, openFileDialog: later, saveFile: later, saveFileAs: later,
  showRecents: later, exportPdf: later, exportHtml: later, activeIdx: () => -1, closeTab: later,
  nextTab: () => {}, reopenClosed: later, toggleOutline, toggleStats, toggleReadingMode, exitReadingMode,
  presentation: { open: openPresentation, isOpen: () => presentation?.isOpen() ?? false },
  openSearch, searchGoto: searchStep, updateSearchCount, openWikilink,
  openPrefs: () => {}, quitApp: later,
});
