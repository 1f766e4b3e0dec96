// Large documents are marked for the browser to skip blocks off screen; small ones are not.
import { describe, expect, it } from 'vitest';
import { LARGE_DOCUMENT_BLOCKS, createRenderWindow, firstBlockBelow, windowRule } from '../../src/main/render-window';
import { read } from './editor-fixture';

describe('render window', () => {
  it.each([
    ['a small document draws every block', LARGE_DOCUMENT_BLOCKS - 1, false],
    ['a large one keeps its first blocks drawn', LARGE_DOCUMENT_BLOCKS, true],
  ])('%s', (_, blocks, large) => {
    const editor = read(Array.from({ length: blocks }, (_, i) => `bloc ${i}`).join('\n\n'));
    const scroller = document.createElement('div');
    const rendered = createRenderWindow(editor, scroller);
    rendered.refresh();
    expect(scroller.classList.contains('large-doc')).toBe(large);
    expect(rendered.range()).toBe(null);
    const rule = Array.from(document.head.querySelectorAll('style')).at(-1)!.textContent;
    expect(rule).toBe(large ? windowRule(1, 160) : '');
    // Typing it back under the threshold draws everything again.
    editor.commands.setContent('un bloc', false);
    rendered.sync();
    expect(scroller.classList.contains('large-doc')).toBe(false);
  });

  it('finds the first block reaching below a point by its layout', () => {
    const blocks = Array.from({ length: 5 }, (_, i) =>
      Object.defineProperties(document.createElement('p'), { offsetTop: { value: i * 100 }, offsetHeight: { value: 90 } }),
    );
    const list = blocks as unknown as HTMLCollection;
    expect([0, 89, 90, 250, 1000].map((top) => firstBlockBelow(list, top))).toEqual([0, 0, 1, 2, 4]);
  });
});
