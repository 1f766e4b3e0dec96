// Composition root of the page.
import type { Editor } from '@tiptap/core';
import { initPage } from './main/page';
import { createEditor } from './main/editor';
import { initWorkspace, onDocumentChanged } from './main/workspace';
import { initPrefsDialog } from './main/prefs';
import { bootstrap } from './main/startup';
import * as workspace from './main/workspace';
import * as prefs from './main/prefs';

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

onEditorChange(onDocumentChanged);
initWorkspace(editor);
initPrefsDialog();

declare global {
  interface Window {
    // The workspace and preference operations, reachable from the page's console and its tests.
    pennaro?: { workspace: typeof workspace; prefs: typeof prefs; started: Promise<void> };
  }
}
window.pennaro = { workspace, prefs, started: bootstrap() };
