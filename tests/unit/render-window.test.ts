// Large documents draw only the blocks near the view; small ones draw every block.
import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { DRAWN_CLASS, LARGE_DOCUMENT_BLOCKS, createRenderWindow, rankAt, renderWindowKey } from '../../src/main/render-window';
import { DRAWN_AFTER, DRAWN_BEFORE } from '../../src/util/large-doc';
import { read } from './editor-fixture';

const blocks = (count: number) => Array.from({ length: count }, (_, i) => `bloc ${i}`).join('\n\n');

function setUp(count: number) {
  const editor = read(blocks(count));
  const scroller = document.createElement('div');
  const rendered = createRenderWindow(editor, scroller);
  rendered.refresh();
  const drawn = () => Array.from(editor.view.dom.children).flatMap((el, i) => (el.classList.contains(DRAWN_CLASS) ? [i] : []));
  return { editor, scroller, rendered, drawn };
}

describe('render window', () => {
  it.each([
    ['a small document draws every block', LARGE_DOCUMENT_BLOCKS - 1, false],
    ['a large one draws its first blocks', LARGE_DOCUMENT_BLOCKS, true],
  ])('%s', (_, count, large) => {
    const { editor, scroller, rendered, drawn } = setUp(count);
    expect(scroller.classList.contains('large-doc')).toBe(large);
    expect(rendered.range()).toEqual(large ? [1, DRAWN_AFTER + 1] : null);
    expect(drawn()).toEqual(large ? Array.from({ length: DRAWN_AFTER + 1 }, (_, i) => i) : []);
    // Typing it back under the threshold draws everything again.
    editor.commands.setContent('un bloc', false);
    rendered.sync();
    expect(scroller.classList.contains('large-doc')).toBe(false);
    expect(editor.view.dom.style.paddingTop).toBe('');
  });

  it('always draws the block of the caret, wherever it goes', () => {
    const { editor, drawn } = setUp(2000);
    const { doc } = editor.state;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(doc)));
    const last = doc.childCount - 1;
    expect(drawn()).toContain(last);
    expect(drawn()[0]).toBe(last - DRAWN_BEFORE);
    // A typed line break keeps the new block drawn, and the text reads the same.
    editor.commands.splitBlock();
    editor.commands.insertContent('fin');
    expect(drawn()).toContain(editor.state.doc.childCount - 1);
    expect(editor.state.doc.lastChild!.textContent).toBe('fin');
  });

  it('keeps the room of the blocks that are not drawn as padding', () => {
    const { editor } = setUp(2000);
    const dom = editor.view.dom as HTMLElement;
    expect(dom.style.paddingTop).toBe('0px');
    const bottom = Number(/([\d.]+)px/.exec(dom.style.paddingBottom)?.[1]);
    expect(bottom).toBeGreaterThan(0);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    expect(parseFloat(dom.style.paddingTop)).toBeGreaterThan(0);
    expect(rankAt(editor.state.doc, editor.state.selection.head)).toBe(0);
  });

  it('a window move is not an edit: no undo step, no change', () => {
    const { editor } = setUp(2000);
    const before = editor.state.doc;
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [500, 700]).setMeta('addToHistory', false));
    expect(editor.state.doc).toBe(before);
    expect(editor.can().undo()).toBe(false);
  });
});

describe('undrawn blocks', () => {
  const texts = (editor: ReturnType<typeof read>) => Array.from(editor.view.dom.children, (el) => el.textContent);

  it('hold no content until drawn, and every block is drawn while printing', () => {
    const { editor, rendered } = setUp(2000);
    const drawnTexts = Array.from({ length: DRAWN_AFTER + 1 }, (_, i) => `bloc ${i}`);
    expect(texts(editor).slice(0, DRAWN_AFTER + 1)).toEqual(drawnTexts);
    expect(texts(editor).slice(DRAWN_AFTER + 1).every((t) => t === '')).toBe(true);
    editor.view.dispatch(editor.state.tr.setMeta(renderWindowKey, [1000, 1100]));
    // Block 0 holds the caret: it stays drawn, apart.
    expect([texts(editor)[0], texts(editor)[5], texts(editor)[1000], texts(editor)[1101]]).toEqual(['bloc 0', '', 'bloc 1000', '']);
    rendered.drawEverything(true);
    expect(texts(editor)).toEqual(Array.from({ length: 2000 }, (_, i) => `bloc ${i}`));
    expect(rendered.range()).toBeNull();
    rendered.drawEverything(false);
    expect(rendered.range()).toEqual([1001, 1101]);
    expect([texts(editor)[5], texts(editor)[1000]]).toEqual(['', 'bloc 1000']);
  });

  it('draw nested blocks and take typing once the caret reaches them', () => {
    const editor = read(`${blocks(1000)}\n\n> citation\n\n- un\n- **deux**\n\n## Titre`);
    createRenderWindow(editor, document.createElement('div')).refresh();
    const last = editor.view.dom.lastElementChild as HTMLElement;
    expect([last.tagName, last.textContent]).toEqual(['H2', '']);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(editor.state.doc)));
    expect(last.isConnected ? last.textContent : editor.view.dom.lastElementChild!.textContent).toBe('Titre');
    const list = editor.view.dom.children[1001] as HTMLElement;
    expect([list.tagName, list.querySelectorAll('li').length, list.querySelector('strong')?.textContent]).toEqual(['UL', 2, 'deux']);
    editor.commands.insertContent(' final');
    expect(editor.view.dom.lastElementChild!.textContent).toBe('Titre final');
    expect(editor.state.doc.lastChild!.textContent).toBe('Titre final');
  });
});

describe('render window keys', () => {
  const press = (editor: ReturnType<typeof read>, key: string, shiftKey = false) =>
    editor.view.someProp('handleKeyDown', (f) => f(editor.view, new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey })));

  it('Ctrl+End and Ctrl+Home reach the ends of a large document, Shift extends', () => {
    const editor = read(blocks(2000));
    createRenderWindow(editor, document.createElement('div')).refresh();
    expect(press(editor, 'End')).toBe(true);
    expect(editor.state.selection.head).toBe(editor.state.doc.content.size - 1);
    press(editor, 'Home', true);
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([1, editor.state.doc.content.size - 1]);
  });

  it('leaves them to the browser in a small document', () => {
    const editor = read(blocks(10));
    createRenderWindow(editor, document.createElement('div')).refresh();
    expect(press(editor, 'End')).toBeFalsy();
  });
});
