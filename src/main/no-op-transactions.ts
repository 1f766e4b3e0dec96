// Keyboard shortcuts run through the editor's commands dispatch their transaction even when they
// decline the key: a Backspace inside a word is declined by every shortcut, then deleted by the
// browser, and each shortcut's empty transaction would still be applied, run through every
// plugin and drawn, refreshing the panels for nothing. A transaction that changes nothing is
// dropped instead.
import type { Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

/** Whether applying the transaction would leave the state as it is: no step, no selection, no
 * stored marks, no scroll request, no metadata for a plugin. */
export const changesNothing = (tr: Transaction): boolean =>
  !tr.docChanged && !tr.selectionSet && !tr.storedMarksSet && !tr.scrolledIntoView && tr.isGeneric;

export function dropTransactionsThatChangeNothing(view: EditorView): void {
  const dispatch = view.props.dispatchTransaction;
  if (!dispatch) return;
  view.setProps({
    dispatchTransaction(this: EditorView, tr: Transaction) {
      if (!changesNothing(tr)) dispatch.call(this, tr);
    },
  });
}
