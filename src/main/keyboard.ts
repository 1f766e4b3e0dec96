// The page's keyboard map: one handler on the window, reached by every key press after the
// focused element (the editor's own bindings, the search bar, the dialogs, the slide show) has
// seen it. The wikilink completion list stops the keys it takes before they get here.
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

/** Acts on one key press; true when the browser's own handling is to be suppressed. */
export function handleKey(event: KeyboardEvent, { actions, handleMenuAction, openLinkModal }: KeyboardTargets): boolean {
  const { key } = event;

  if (key === 'F3') {
    if (!searchShown()) return false;
    // Inside the bar, the bar's own handler already made the step.
    const inBar = event.target instanceof Node && !!searchBar()?.contains(event.target);
    if (!inBar) {
      actions.searchGoto(event.shiftKey ? -1 : 1);
      actions.updateSearchCount();
    }
    return true;
  }
  if (key === 'F11') {
    actions.toggleReadingMode();
    return true;
  }
  if (key === 'F5') {
    if (!actions.presentation.isOpen()) actions.presentation.open();
    return true;
  }
  if (key === 'Escape') {
    actions.exitReadingMode();
    return false;
  }
  if (!event.ctrlKey && !event.metaKey) return false;

  const shift = event.shiftKey;
  switch (key.toLowerCase()) {
    case 's':
      void (shift ? actions.saveFileAs() : actions.saveFile());
      return true;
    case 'o':
      if (shift) actions.toggleOutline();
      else void handleMenuAction('open');
      return true;
    case 'i':
      if (!shift) return false; // the editor's italic
      actions.toggleStats();
      return true;
    case 'n':
      void handleMenuAction('new');
      return true;
    case 'p':
      window.print();
      return true;
    case 'f': {
      const input = document.getElementById('search-input') as HTMLInputElement | null;
      if (searchShown() && input) {
        input.focus();
        input.select();
      } else {
        actions.openSearch();
      }
      return true;
    }
    case 'k':
      openLinkModal();
      return true;
    case 'w': {
      const index = actions.activeIdx();
      if (index < 0) return false;
      void actions.closeTab(index);
      return true;
    }
    case 'tab':
      actions.nextTab(shift ? -1 : 1);
      return true;
    case 't':
      if (!shift) return false; // left to the web view
      void actions.reopenClosed();
      return true;
    default:
      return false;
  }
}

export function initKeyboard(targets: KeyboardTargets, signal: AbortSignal): void {
  window.addEventListener(
    'keydown',
    (event) => {
      if (handleKey(event, targets)) event.preventDefault();
    },
    { signal },
  );
}
