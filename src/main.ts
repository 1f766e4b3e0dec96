// Composition root of the page.
import type { Editor } from '@tiptap/core';
import { initPage } from './main/page';
import { createEditor, loadMarkdown } from './main/editor';
import { applyOutlineForCurrent, initPanels, refreshPanels } from './main/panels';
import { initSearchBar, isSearchOpen, updateSearchCount } from './main/search-bar';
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
