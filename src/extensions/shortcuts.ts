// Editor key bindings beside the editor library's own.
import { Extension } from '@tiptap/core';
import { formatDate } from '../util/datetime';

export interface EditorShortcutsOptions {
  dateFormat: string;
  datetimeFormat: string;
}

type Level = 1 | 2 | 3 | 4 | 5 | 6;
const LEVELS: Level[] = [1, 2, 3, 4, 5, 6];

export const EditorShortcuts = Extension.create<EditorShortcutsOptions>({
  name: 'editorShortcuts',

  addOptions() {
    return { dateFormat: 'YYYY-MM-DD', datetimeFormat: 'YYYY-MM-DD HH:mm:ss' };
  },

  addKeyboardShortcuts() {
    const options = this.options;
    const chain = () => this.editor.chain().focus();
    const bindings: Record<string, () => boolean> = {
      'Mod-0': () => chain().setParagraph().run(),
      'Mod-Shift-x': () => chain().toggleStrike().run(),
      // Read at each press: the preferences may have changed since the editor was made.
      'Mod-;': () => chain().insertContent(formatDate(options.dateFormat)).run(),
      'Mod-Shift-;': () => chain().insertContent(formatDate(options.datetimeFormat)).run(),
    };
    for (const level of LEVELS) bindings[`Mod-${level}`] = () => chain().toggleHeading({ level }).run();
    return bindings;
  },
});
