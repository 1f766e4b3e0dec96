// Composition root of the page: the editor, the workspace, the panels and search, the
// commands and keys, then the start-up sequence.
import type { Editor } from '@tiptap/core';
import { initPage } from './main/page';
import { createEditor } from './main/editor';
import { initCommands } from './main/commands';
import {
  applyOutlineForCurrent, exitReadingMode, initPanels, openPresentation, outlineCollapsedKeys, persistOutlineCollapse,
  presentation, refreshPanels, toggleOutline, toggleReadingMode, toggleStats,
} from './main/panels';
import { setPanelHooks } from './main/panel-hooks';
import { initSearchBar, isSearchOpen, openSearch, searchStep, updateSearchCount } from './main/search-bar';
import { openWikilink } from './main/wikilink-nav';
import { initWorkspace, onDocumentChanged } from './main/workspace';
import { appConfig, initPrefsDialog } from './main/prefs';
import { bootstrap } from './main/startup';
import * as workspace from './main/workspace';
import * as prefs from './main/prefs';

export { CodeBlockWithCopy } from './main/code-block';

type ChangeListener = (editor: Editor) => void;
const changeListeners: ChangeListener[] = [];

// The update notification: the workspace marks the document modified and refreshes its
// status (which refreshes the panels), the search bar its counter.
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

const currentPath = () => workspace.state.currentPath;

initPanels(editor, {
  getCurrentPath: currentPath,
  getReadingWpm: () => appConfig.reading_wpm,
  getSlideSeparator: () => appConfig.slide_separator,
});
setPanelHooks({
  refreshPanels,
  applyOutlineForCurrent,
  persistOutlineCollapse: () => persistOutlineCollapse(outlineCollapsedKeys()),
});
initSearchBar(editor, {
  getCurrentPath: currentPath,
  openPath: (path: string) => workspace.openPath(path),
});

onEditorChange(onDocumentChanged);
onEditorChange(() => {
  if (isSearchOpen()) updateSearchCount();
});
initWorkspace(editor);
initPrefsDialog();

// The page's handlers are installed before the start-up sequence runs.
initCommands(editor, {
  newTab: workspace.newTab,
  saveSession: workspace.saveSession,
  openFileDialog: workspace.openFileDialog,
  saveFile: workspace.saveFile,
  saveFileAs: workspace.saveFileAs,
  showRecents: workspace.showRecents,
  exportPdf: workspace.exportPdf,
  exportHtml: workspace.exportHtml,
  activeIdx: workspace.getActiveIdx,
  closeTab: workspace.closeTab,
  nextTab: workspace.nextTab,
  reopenClosed: workspace.reopenClosed,
  toggleOutline,
  toggleStats,
  toggleReadingMode,
  exitReadingMode,
  presentation: { open: openPresentation, isOpen: () => presentation?.isOpen() ?? false },
  openSearch,
  searchGoto: searchStep,
  updateSearchCount,
  openWikilink,
  openPrefs: prefs.openPrefs,
  quitApp: prefs.quitApp,
});

declare global {
  interface Window {
    // The workspace and preference operations, reachable from the page's console and its tests.
    pennaro?: { workspace: typeof workspace; prefs: typeof prefs; started: Promise<void> };
  }
}
window.pennaro = { workspace, prefs, started: bootstrap() };
