// Menu entries (`data-action`), including the shell-integration entries of "Outils".
import { invoke } from '../shell';
import type { CommandActions } from './command-actions';
import { alertFailure, errorText } from './commands-errors';

export const REGISTERED_MD_MESSAGE =
  'Association .md enregistrée (HKCU). Faites « Ouvrir avec » sur un .md pour confirmer.';
export const ERROR_PREFIX = 'Erreur : ';

async function alertHostCommand(command: string, success: (reply: unknown) => string): Promise<void> {
  try {
    window.alert(success(await invoke(command)));
  } catch (error) {
    alertFailure(ERROR_PREFIX + errorText(error));
  }
}

export type MenuHandler = (action: string) => Promise<void>;

export function createMenuHandler(actions: CommandActions): MenuHandler {
  const table: Record<string, () => unknown> = {
    new: () => {
      actions.newTab();
      actions.saveSession();
    },
    open: () => actions.openFileDialog(),
    save: () => actions.saveFile(),
    'save-as': () => actions.saveFileAs(),
    recents: () => actions.showRecents(),
    'export-pdf': () => actions.exportPdf(),
    'export-html': () => actions.exportHtml(),
    print: () => window.print(),
    exit: () => actions.quitApp(),
    find: () => actions.openSearch(),
    'toggle-outline': () => actions.toggleOutline(),
    'toggle-stats': () => actions.toggleStats(),
    reading: () => actions.toggleReadingMode(),
    presentation: () => actions.presentation.open(),
    prefs: () => actions.openPrefs(),
    'register-md': () => alertHostCommand('register_md_association', () => REGISTERED_MD_MESSAGE),
    'add-path': () => alertHostCommand('add_to_path', String),
    'remove-path': () => alertHostCommand('remove_from_path', String),
  };
  return async (action) => {
    if (Object.hasOwn(table, action)) await table[action]();
  };
}

/**
 * Clicks on the menu bar's entries. Once an entry has run, its list closes and the keyboard
 * goes back to the editor, unless the entry moved the focus itself (a dialog, the search bar):
 * left on the entry, the next Enter or Space would press it again.
 */
export function initMenubar(menubar: HTMLElement, handle: MenuHandler, focusEditor: () => void, signal: AbortSignal): void {
  menubar.addEventListener(
    'click',
    (event) => {
      const entry = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-action]') : null;
      if (!entry) return;
      const menu = entry.closest<HTMLElement>('.menu-item');
      menu?.classList.add('menu-dismissed');
      // The entry's synchronous part (a dialog shown, a tab opened) has run when this returns.
      void handle(entry.dataset.action ?? '');
      const focused = document.activeElement;
      if (!focused || focused === document.body || menubar.contains(focused)) {
        if (focused instanceof HTMLElement && menubar.contains(focused)) focused.blur();
        focusEditor();
      }
    },
    { signal },
  );
  // The list shows again once the pointer has left the menu and comes back, or at a press on
  // the menu's name: a pointer that goes straight from the entry to the name never leaves it.
  for (const menu of menubar.querySelectorAll<HTMLElement>('.menu-item')) {
    const show = () => menu.classList.remove('menu-dismissed');
    menu.addEventListener('pointerleave', show, { signal });
    menu.querySelector('.menu-trigger')?.addEventListener('pointerdown', show, { signal });
  }
}
