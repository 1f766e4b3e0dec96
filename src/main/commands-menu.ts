// Menu entries (`data-action`), including the shell-integration entries of "Outils".
import { invoke } from '../shell';
import type { CommandActions } from './command-actions';
import { errorText } from './commands-errors';

export const REGISTERED_MD_MESSAGE =
  'Association .md enregistrée (HKCU). Faites « Ouvrir avec » sur un .md pour confirmer.';
export const ERROR_PREFIX = 'Erreur : ';

async function alertHostCommand(command: string, success: (reply: unknown) => string): Promise<void> {
  try {
    window.alert(success(await invoke(command)));
  } catch (error) {
    window.alert(ERROR_PREFIX + errorText(error));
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
