// Text typed into a large document goes in as the editor's own change instead of the browser's
// native insertion. Around the few drawn blocks stand thousands of hidden empty ones, and the
// browser's insertion can walk them for seconds on a single key (seen after a list item was
// drawn apart and taken back into the drawn range). The change is the one the editor itself
// makes for typed text it handles: the text input handlers first (typing rules, closing
// pairs), then the text at the selection with the marks there. Input methods keep the native
// way: their text is composed, not inserted.
import { TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

/** Handles a `beforeinput` event that inserts typed text; whether it did. */
export function insertTypedText(view: EditorView, event: InputEvent): boolean {
  const text = event.data;
  if (event.inputType !== 'insertText' || event.isComposing || view.composing || !text || /[\r\n]/.test(text)) return false;
  const { selection } = view.state;
  // Other selections (nodes, table cells) go the editor's other ways, as before.
  if (!(selection instanceof TextSelection) || !selection.$from.sameParent(selection.$to)) return false;
  event.preventDefault();
  const { from, to } = selection;
  const insert = () => view.state.tr.insertText(text, from, to).scrollIntoView();
  if (view.someProp('handleTextInput', (handle) => handle(view, from, to, text, insert))) return true;
  view.dispatch(insert());
  return true;
}
