// The page's keyboard map: one handler on the window, reached by every key press after the
// focused element (the editor's own bindings, the search bar, the dialogs, the slide show) has
// seen it. The wikilink completion list stops the keys it takes before they get here.
import { setPageShortcutOwner } from '../extensions/shortcuts';
import type { CommandActions } from './command-actions';

export interface KeyboardTargets {
  actions: CommandActions;
  handleMenuAction(action: string): Promise<void>;
  openLinkModal(): void;
}

const searchBar = () => document.getElementById('search-bar');
const searchShown = () => {
  const bar = searchBar();
  return !!bar && !bar.hidden;
};

/**
 * The page's action for a key press, or null when the key is not the page's: the browser and
 * the editor keep it. Nothing runs here, so the editor can ask whether a key is taken.
 */
export function pageShortcut(event: KeyboardEvent, { actions, handleMenuAction, openLinkModal }: KeyboardTargets): (() => void) | null {
  const { key } = event;

  if (key === 'F3') {
    if (!searchShown()) return null;
    // Inside the bar, the bar's own handler already made the step.
    const inBar = event.target instanceof Node && !!searchBar()?.contains(event.target);
    return () => {
      if (inBar) return;
      actions.searchGoto(event.shiftKey ? -1 : 1);
      actions.updateSearchCount();
    };
  }
  if (key === 'F11') return () => actions.toggleReadingMode();
  if (key === 'F5') {
    return () => {
      if (!actions.presentation.isOpen()) actions.presentation.open();
    };
  }
  if (!event.ctrlKey && !event.metaKey) return null;

  const shift = event.shiftKey;
  switch (key.toLowerCase()) {
    case 's':
      return () => void (shift ? actions.saveFileAs() : actions.saveFile());
    case 'o':
      return shift ? () => actions.toggleOutline() : () => void handleMenuAction('open');
    case 'i':
      return shift ? () => actions.toggleStats() : null; // without Shift: the editor's italic
    case 'n':
      return () => void handleMenuAction('new');
    case 'p':
      return () => window.print();
    case 'f':
      return () => {
        const input = document.getElementById('search-input') as HTMLInputElement | null;
        if (searchShown() && input) {
          input.focus();
          input.select();
        } else {
          actions.openSearch();
        }
      };
    case 'k':
      return openLinkModal;
    case 'w': {
      const index = actions.activeIdx();
      return index < 0 ? null : () => void actions.closeTab(index);
    }
    case 'tab':
      return () => actions.nextTab(shift ? -1 : 1);
    case 't':
      return shift ? () => void actions.reopenClosed() : null; // without Shift: left to the web view
    default:
      return null;
  }
}

/** Acts on one key press; true when the browser's own handling is to be suppressed. */
export function handleKey(event: KeyboardEvent, targets: KeyboardTargets): boolean {
  if (event.key === 'Escape') {
    // The search bar, the dialogs and the slide show handle their own Escape as well.
    targets.actions.exitReadingMode();
    return false;
  }
  const action = pageShortcut(event, targets);
  if (!action) return false;
  action();
  return true;
}

export function initKeyboard(targets: KeyboardTargets, signal: AbortSignal): void {
  // The editor sees a key first; what the page takes, the editor leaves alone (Ctrl+Shift+S
  // would otherwise strike the selection before Save As opens).
  setPageShortcutOwner((event) => pageShortcut(event, targets) !== null);
  signal.addEventListener('abort', () => setPageShortcutOwner(null));
  window.addEventListener(
    'keydown',
    (event) => {
      if (handleKey(event, targets)) event.preventDefault();
    },
    { signal },
  );
}
