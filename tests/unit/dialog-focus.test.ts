// A shown dialog owns the keyboard: the page's selection left in the document behind it goes,
// so that no input method's text can land there.
import { afterEach, describe, expect, it } from 'vitest';
import { installDialogFocus, showDialog } from '../../src/main/dialog-focus';

function page(): { editor: HTMLElement; dialog: HTMLElement; button: HTMLButtonElement; input: HTMLInputElement } {
  document.body.innerHTML = `<div id="ed" contenteditable="true">Voir Absent ici</div>
    <div class="modal-overlay" id="dlg" hidden><input id="name"><button id="ok">OK</button></div>`;
  return {
    editor: document.getElementById('ed')!,
    dialog: document.getElementById('dlg')!,
    button: document.getElementById('ok') as HTMLButtonElement,
    input: document.getElementById('name') as HTMLInputElement,
  };
}

function selectWord(editor: HTMLElement): void {
  const range = document.createRange();
  range.setStart(editor.firstChild!, 5);
  range.setEnd(editor.firstChild!, 11);
  document.getSelection()!.removeAllRanges();
  document.getSelection()!.addRange(range);
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('dialogs and the selection behind them', () => {
  it('a selection inside the dialog stays', () => {
    installDialogFocus();
    const { dialog, input, button } = page();
    const range = document.createRange();
    range.selectNodeContents(dialog);
    document.getSelection()!.addRange(range);
    showDialog(dialog, button);
    expect(document.getSelection()!.rangeCount).toBe(1);
    expect(dialog.contains(document.getSelection()!.anchorNode)).toBe(true);
    expect(input.isConnected).toBe(true);
  });

  it('a late focus of the document goes back to the dialog, its selection with it', () => {
    installDialogFocus();
    const { editor, dialog, button } = page();
    showDialog(dialog, button);
    editor.focus();
    selectWord(editor);
    editor.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
    expect(document.activeElement).toBe(button);
    expect(editor.contains(document.getSelection()!.anchorNode)).toBe(false);
  });
});
