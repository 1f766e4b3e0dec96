// A transaction that changes nothing is dropped before it reaches the editor's plugins and
// listeners; any other goes through.
import { TextSelection, type Transaction, type EditorState } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { changesNothing } from '../../src/main/no-op-transactions';
import { read } from './editor-fixture';

describe('transactions that change nothing', () => {
  it.each<[string, (tr: Transaction, state: EditorState) => Transaction, boolean]>([
    ['no step, no selection, no meta', (tr) => tr, true],
    ['a step', (tr) => tr.insertText('x', 2), false],
    ['a selection set, even where it was', (tr, state) => tr.setSelection(TextSelection.create(state.doc, state.selection.from)), false],
    ['stored marks', (tr, state) => tr.setStoredMarks([state.schema.marks.bold.create()]), false],
    ['a scroll request', (tr) => tr.scrollIntoView(), false],
    ['a plugin meta', (tr) => tr.setMeta('addToHistory', false), false],
  ])('%s: dropped = %s', (_, make, dropped) => {
    const editor = read('abc def');
    expect(changesNothing(make(editor.state.tr, editor.state))).toBe(dropped);
  });

  it('a Backspace inside a word, declined by every shortcut, reaches no listener; an edit does', () => {
    const editor = read('abc def');
    editor.commands.setTextSelection(3);
    const seen: Transaction[] = [];
    editor.on('transaction', ({ transaction }) => seen.push(transaction));
    const view = editor.view;
    const event = new KeyboardEvent('keydown', { key: 'Backspace', keyCode: 8, bubbles: true, cancelable: true });
    const handled = view.someProp('handleKeyDown', (f) => f(view, event)) ?? false;
    expect(handled).toBe(false);
    expect(seen).toEqual([]);
    editor.commands.insertContent('x');
    expect(seen).toHaveLength(1);
    expect(editor.state.doc.textContent).toBe('abxc def');
  });
});
