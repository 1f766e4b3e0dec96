// The page's dialogs (`.modal-overlay`) own the keyboard while shown: each takes the focus
// when it opens, Tab cycles inside it, and the focus cannot wander to the document behind.

const FOCUSABLE = 'input:not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

function visible(element: HTMLElement): boolean {
  return element.getClientRects().length > 0;
}

function focusables(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(visible);
}

// The dialogs that were ever shown. Asked at every key press, so that it must not walk the
// page: every dialog is shown through `showDialog`.
const shownDialogs = new Set<HTMLElement>();

/** The dialog shown on top, if any (the last one in the page's order). */
export function openDialog(): HTMLElement | null {
  let top: HTMLElement | null = null;
  for (const dialog of shownDialogs) {
    if (dialog.hidden || !dialog.isConnected) continue;
    if (!top || top.compareDocumentPosition(dialog) & Node.DOCUMENT_POSITION_FOLLOWING) top = dialog;
  }
  return top;
}

// The page's selection left behind the dialog, in the document: text from an input method
// goes wherever the selection is, whatever has the focus. The editor keeps its own selection
// and puts it back when it gets the focus again.
function dropSelectionOutside(dialog: HTMLElement): void {
  const selection = document.getSelection();
  if (selection?.rangeCount && !dialog.contains(selection.anchorNode)) selection.removeAllRanges();
}

/** Shows the dialog and gives the focus to `target`, or to its first control. */
export function showDialog(overlay: HTMLElement, target?: HTMLElement | null): void {
  shownDialogs.add(overlay);
  overlay.hidden = false;
  dropSelectionOutside(overlay);
  (target ?? focusables(overlay)[0] ?? overlay).focus();
}

let installed = false;

/** Keeps the focus inside a shown dialog; installed once for the whole page. */
export function installDialogFocus(): void {
  if (installed) return;
  installed = true;
  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Tab' || event.ctrlKey || event.metaKey || event.altKey) return;
      const dialog = openDialog();
      if (!dialog) return;
      const items = focusables(dialog);
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : (at + 1) % items.length;
      event.preventDefault();
      items[next].focus();
    },
    true,
  );
  // With a button of the dialog focused, the document's caret is still where it was, and text
  // typed then would go in there: nothing is written outside a shown dialog.
  document.addEventListener(
    'beforeinput',
    (event) => {
      const dialog = openDialog();
      if (dialog && !(event.target instanceof Node && dialog.contains(event.target))) event.preventDefault();
    },
    true,
  );
  // A focus that lands behind the dialog (a late focus of the editor, a script) goes back to
  // the control of the dialog that had it last.
  let lastInside: HTMLElement | null = null;
  document.addEventListener('focusin', (event) => {
    const dialog = openDialog();
    if (!dialog || !(event.target instanceof HTMLElement)) return;
    if (dialog.contains(event.target)) {
      lastInside = event.target;
      return;
    }
    dropSelectionOutside(dialog);
    (lastInside && dialog.contains(lastInside) ? lastInside : focusables(dialog)[0] ?? dialog).focus();
  });
}
