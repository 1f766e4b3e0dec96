// Text typed into a large document goes in as the editor's own change; small documents and
// input methods keep the browser's native insertion.
import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { LARGE_DOCUMENT_BLOCKS, createRenderWindow } from '../../src/main/render-window';
import { read, write } from './editor-fixture';

const blocks = (count: number, first = 'bloc 0') => [first, ...Array.from({ length: count - 1 }, (_, i) => `bloc ${i + 1}`)].join('\n\n');

function setUp(count: number, first?: string) {
  const editor = read(blocks(count, first));
  createRenderWindow(editor, document.createElement('div')).refresh();
  return editor;
}

function type(editor: ReturnType<typeof read>, data: string, init: Partial<InputEventInit> = {}): boolean {
  const event = new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true, ...init });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

// The caret at `offset` in the first block's text.
const caretIn = (editor: ReturnType<typeof read>, offset: number) =>
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1 + offset)));

describe('typed text', () => {
  it('goes into a large document at the caret, with the marks there, as one change', () => {
    const editor = setUp(LARGE_DOCUMENT_BLOCKS, 'un **gras** fin');
    caretIn(editor, 5);
    expect(type(editor, 'x')).toBe(true);
    expect(type(editor, 'y')).toBe(true);
    expect(write(editor).split('\n\n')[0]).toBe('un **grxyas** fin');
    expect(editor.state.selection.head).toBe(8);
    // The two keys undo together, as typed text does.
    editor.commands.undo();
    expect(write(editor).split('\n\n')[0]).toBe('un **gras** fin');
  });

  it('replaces the selected text of one block', () => {
    const editor = setUp(LARGE_DOCUMENT_BLOCKS, 'abcdef');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 2, 5)));
    expect(type(editor, 'Z')).toBe(true);
    expect(editor.state.doc.firstChild!.textContent).toBe('aZef');
  });

  it('goes through the text input handlers: closing pairs', () => {
    const editor = setUp(LARGE_DOCUMENT_BLOCKS, 'ab');
    caretIn(editor, 1);
    expect(type(editor, '(')).toBe(true);
    expect(editor.state.doc.firstChild!.textContent).toBe('a()b');
  });

  it.each<[string, number, Partial<InputEventInit>, string]>([
    ['a small document', LARGE_DOCUMENT_BLOCKS - 1, {}, 'x'],
    ['text being composed', LARGE_DOCUMENT_BLOCKS, { isComposing: true }, 'x'],
    ['another kind of input', LARGE_DOCUMENT_BLOCKS, { inputType: 'insertReplacementText' }, 'x'],
    ['a line break', LARGE_DOCUMENT_BLOCKS, {}, 'a\nb'],
  ])('leaves %s to the browser', (_, count, init, data) => {
    const editor = setUp(count);
    caretIn(editor, 2);
    const before = editor.state.doc;
    expect(type(editor, data, init)).toBe(false);
    expect(editor.state.doc).toBe(before);
  });
});
