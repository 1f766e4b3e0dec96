// Editor key bindings beside the editor library's own.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { formatDate } from '../util/datetime';

export interface EditorShortcutsOptions {
  dateFormat: string;
  datetimeFormat: string;
}

type Level = 1 | 2 | 3 | 4 | 5 | 6;
const LEVELS: Level[] = [1, 2, 3, 4, 5, 6];

type ShortcutOwner = (event: KeyboardEvent) => boolean;
let pageOwner: ShortcutOwner | null = null;

/**
 * The page's keyboard map registers what it takes. Such a key is kept from every editor binding
 * (it still reaches the page's handler): one press, one action.
 */
export function setPageShortcutOwner(owner: ShortcutOwner | null): void {
  pageOwner = owner;
}

/** True when the page's keyboard map takes this key press. */
export function pageOwnsKey(event: KeyboardEvent): boolean {
  return pageOwner?.(event) ?? false;
}

// Runs before every other key binding of the editor.
const PageShortcutGuard = Extension.create({
  name: 'pageShortcutGuard',
  priority: 10000,
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('pageShortcutGuard'),
        props: { handleKeyDown: (_view, event) => pageOwnsKey(event) },
      }),
    ];
  },
});

export const EditorShortcuts = Extension.create<EditorShortcutsOptions>({
  name: 'editorShortcuts',

  addExtensions() {
    return [PageShortcutGuard];
  },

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
