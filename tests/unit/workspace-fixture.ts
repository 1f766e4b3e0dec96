// The page's editor on its element `editor`, destroyed after each test: editors left alive
// would run their selection timers once the page is gone.
import type { Editor } from '@tiptap/core';
import { afterEach } from 'vitest';
import { createEditor } from '../../src/main/editor';

const editors: Editor[] = [];
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

export function pageEditor(onChange?: (editor: Editor) => void): Editor {
  const editor = createEditor(document.getElementById('editor')!, { autofocus: false, onChange });
  editors.push(editor);
  return editor;
}
