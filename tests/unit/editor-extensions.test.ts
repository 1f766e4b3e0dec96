import { generateJSON, type Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { DEFAULT_EDITOR_PREFS, getMarkdown, loadMarkdown, setLiveOptions } from '../../src/main/editor';
import { isValidWikiName, isAllowedLinkTarget } from '../../src/extensions/wikilink';
import { isValidFootnoteLabel } from '../../src/extensions/footnotes';
import { PAIRS } from '../../src/extensions/autoclose';
import { formatDate } from '../../src/util/datetime';
import { makeEditor, read, type } from './editor-fixture';
import { cannotAutolink } from '../../src/extensions/autolink-skip';

const noAutoClose = { ...DEFAULT_EDITOR_PREFS, autoClosePairs: false };

function key(editor: ReturnType<typeof makeEditor>, init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  return !!editor.view.someProp('handleKeyDown', (f) => f(editor.view, event));
}

describe('auto-closed pairs', () => {
  test.each(Object.entries(PAIRS))('typing %j inserts the pair with the caret between', (open, close) => {
    const editor = makeEditor();
    type(editor, 'a' + open + 'b');
    expect(editor.getText()).toBe('a' + open + 'b' + close);
  });

  test('a selection is replaced by the typed character, no pair', () => {
    const editor = read('abc');
    editor.commands.setTextSelection({ from: 2, to: 3 });
    type(editor, '(');
    expect(editor.getText()).toBe('a(c');
  });

  test('no skipping over an existing closing character', () => {
    const editor = makeEditor();
    type(editor, '()');
    expect(editor.getText()).toBe('())');
  });

  test('other characters and the option turned off leave typing alone', () => {
    const editor = makeEditor(noAutoClose);
    type(editor, '([{"`x');
    expect(editor.getText()).toBe('([{"`x');
  });

  test('the live option takes effect at the next key press', () => {
    const editor = makeEditor();
    type(editor, '(');
    setLiveOptions(editor, { autoClosePairs: false });
    type(editor, '[');
    setLiveOptions(editor, { autoClosePairs: true });
    type(editor, '{');
    expect(editor.getText()).toBe('([{})');
  });

  test('a closing backtick completes a code span instead of adding a pair', () => {
    const editor = makeEditor(noAutoClose);
    type(editor, 'a `x');
    setLiveOptions(editor, { autoClosePairs: true });
    type(editor, '`');
    expect(editor.getHTML()).toBe('<p>a <code>x</code></p>');
  });
});

describe('wikilinks', () => {
  test.each([
    ['Note', true],
    [' ', true],
    ['Mon plan: 2', true],
    ['', false],
    ['a[b', false],
    ['a]b', false],
    ['a\nb', false],
  ])('isValidWikiName(%j) is %s', (name, valid) => {
    expect(isValidWikiName(name)).toBe(valid);
  });

  test('typing "[[x]]" with auto-closing off makes a wikilink on the second "]"', () => {
    const editor = makeEditor(noAutoClose);
    type(editor, 'voir [[Ma note]');
    expect(editor.getHTML()).not.toContain('wikilink');
    type(editor, ']');
    expect(editor.getHTML()).toBe(
      '<p>voir <a rel="noopener noreferrer nofollow" class="wikilink" href="Ma note.md" data-wikilink="true">Ma note</a></p>',
    );
    type(editor, ' suite');
    expect(getMarkdown(editor)).toBe('voir [[Ma note]] suite');
  });

  test.each([
    ['[[]]', 'empty name'],
    ['[[a[b]]', 'bracket inside'],
  ])('typing %j (%s) stays text', (typed) => {
    const editor = makeEditor(noAutoClose);
    type(editor, typed);
    expect(editor.getHTML()).not.toContain('<a');
  });

  test('the typing rule does not act in a code block', () => {
    const editor = read('```\n\n```', makeEditor(noAutoClose));
    editor.commands.setTextSelection(1);
    type(editor, '[[x]]');
    expect(editor.getHTML()).not.toContain('<a');
  });

  test.each([
    ['C:/x.md', false],
    ['javascript:alert(1)', false],
    ['Projet: plan.md', false],
    ['Note 1: plan.md', true],
    ['./a.md', true],
    ['HTTPS://e.fr', true],
    ['mailto:a@b.fr', true],
    ['a.md', true],
  ])('the link filter on %j gives %s', (href, allowed) => {
    expect(isAllowedLinkTarget(href)).toBe(allowed);
  });

  test('setting a refused link does nothing', () => {
    const editor = read('abc');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    editor.commands.setLink({ href: 'C:/x.md' });
    expect(editor.getHTML()).toBe('<p>abc</p>');
    editor.commands.setLink({ href: 'https://e.fr' });
    expect(editor.getHTML()).toContain('href="https://e.fr"');
    expect(editor.getHTML()).not.toContain('target=');
  });
});

describe('links typed as text', () => {
  // The word before a blank or an Enter becomes a link; the changes that can give none are passed over.
  test.each([
    ['a blank after the address', (e: Editor) => type(e, 'voir https://exemple.fr '), true],
    ['an Enter after the address', (e: Editor) => (type(e, 'voir https://exemple.fr'), e.commands.enter()), true],
    ['a tab after the address', (e: Editor) => type(e, 'voir https://exemple.fr\t'), true],
    ['the address alone', (e: Editor) => type(e, 'voir https://exemple.fr'), false],
  ])('%s: linked %s', (_, act, linked) => {
    const editor = makeEditor();
    act(editor);
    expect(editor.getHTML().includes('href="https://exemple.fr"')).toBe(linked);
  });

  test.each<[string, (e: Editor) => Transaction, boolean]>([
    ['a letter', (e) => e.state.tr.insertText('x', 2), true],
    ['a letter in place of a selection', (e) => e.state.tr.insertText('x', 2, 4), true],
    ['a Backspace inside a line', (e) => e.state.tr.delete(2, 3), true],
    ['a blank', (e) => e.state.tr.insertText(' ', 2), false],
    ['a no-break space', (e) => e.state.tr.insertText('\u00a0', 2), false],
    ['an Enter', (e) => e.state.tr.split(2), false],
    ['two letters in two steps', (e) => e.state.tr.insertText('x', 2).insertText('y', 3), false],
    ['a hard break', (e) => e.state.tr.replaceSelectionWith(e.schema.nodes.hardBreak.create()), false],
  ])('%s can give a link: %s', (_, make, none) => {
    const editor = read('ab cd');
    expect(cannotAutolink([make(editor)])).toBe(none);
  });
});

describe('footnotes', () => {
  test.each([
    ['1', true],
    ['note-a', true],
    ['é', true],
    ['', false],
    ['a b', false],
    ['a]', false],
    ['a\tb', false],
  ])('isValidFootnoteLabel(%j) is %s', (label, valid) => {
    expect(isValidFootnoteLabel(label)).toBe(valid);
  });

  test('reference and definition read back from their HTML', () => {
    const editor = makeEditor();
    const html = '<p>a<span class="footnote-ref">n2</span></p><div class="footnote-def" data-footnote-id="n2">def</div>';
    editor.commands.setContent(generateJSON(html, editor.extensionManager.extensions), false);
    expect(getMarkdown(editor)).toBe('a[^n2]\n\n[^n2]: def');
  });
});

describe('editor shortcuts', () => {
  const fixed = new Date(2024, 2, 7, 9, 5, 0);
  afterEach(() => vi.useRealTimers());

  test('Ctrl+; and Ctrl+Shift+; insert the formatted date, read as inline Markdown', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(fixed);
    const editor = makeEditor();
    expect(key(editor, { key: ';', ctrlKey: true, keyCode: 186 })).toBe(true);
    type(editor, ' ');
    expect(key(editor, { key: ':', ctrlKey: true, shiftKey: true, keyCode: 186 })).toBe(true);
    expect(editor.getText()).toBe('2024-03-07 2024-03-07 09:05:00');
    setLiveOptions(editor, { dateFormat: '**DD**/MM' });
    type(editor, ' ');
    key(editor, { key: ';', ctrlKey: true, keyCode: 186 });
    expect(editor.getHTML()).toContain('<strong>07</strong>/03');
    expect(formatDate('DD/MM', fixed)).toBe('07/03');
  });

  test.each([1, 2, 3, 4, 5, 6])('Ctrl+%d toggles a heading of that level, Ctrl+0 makes a paragraph', (level) => {
    const editor = read('titre');
    key(editor, { key: String(level), ctrlKey: true });
    expect(getMarkdown(editor)).toBe('#'.repeat(level) + ' titre');
    key(editor, { key: String(level), ctrlKey: true });
    expect(getMarkdown(editor)).toBe('titre');
    key(editor, { key: String(level), ctrlKey: true });
    key(editor, { key: '0', ctrlKey: true });
    expect(getMarkdown(editor)).toBe('titre');
  });

  test('Ctrl+Shift+X toggles strike, Ctrl+. and Ctrl+, superscript and subscript', () => {
    const editor = read('abc');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    key(editor, { key: 'X', ctrlKey: true, shiftKey: true, keyCode: 88 });
    expect(getMarkdown(editor)).toBe('~~abc~~');
    key(editor, { key: 'X', ctrlKey: true, shiftKey: true, keyCode: 88 });
    key(editor, { key: '.', ctrlKey: true });
    expect(getMarkdown(editor)).toBe('^abc^');
    key(editor, { key: '.', ctrlKey: true });
    key(editor, { key: ',', ctrlKey: true });
    expect(getMarkdown(editor)).toBe('~abc~');
  });
});

describe('load and update notification', () => {
  test('a load sends no notification and starts a fresh undo history', () => {
    const changes: string[] = [];
    const editor = makeEditor(DEFAULT_EDITOR_PREFS, (e) => changes.push(getMarkdown(e)));
    type(editor, 'avant');
    expect(changes.at(-1)).toBe('avant');
    const count = changes.length;
    loadMarkdown(editor, '# Chargé');
    expect(changes).toHaveLength(count);
    expect(editor.commands.undo()).toBe(false);
    expect(getMarkdown(editor)).toBe('# Chargé');
    editor.commands.toggleBold();
    type(editor, 'x');
    expect(changes.length).toBeGreaterThan(count);
    editor.commands.undo();
    expect(getMarkdown(editor)).toBe('# Chargé');
  });

  test('commands notify', () => {
    const onChange = vi.fn();
    const editor = makeEditor(DEFAULT_EDITOR_PREFS, onChange);
    loadMarkdown(editor, 'a');
    editor.commands.setHorizontalRule();
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  test('character and word counts', () => {
    const editor = read('Un  deux\n\n- trois');
    expect(editor.storage.characterCount.characters()).toBe('Un deuxtrois'.length);
    expect(editor.storage.characterCount.words()).toBe(3);
  });
});

describe('code block with Copy', () => {
  afterEach(() => vi.useRealTimers());

  function setClipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  }

  test('view: wrapper, code element with language class, and the button', () => {
    const editor = read('```js\nx\n```');
    const wrapper = editor.view.dom.querySelector('.code-block-wrapper')!;
    expect(wrapper.querySelector('pre > code.language-js')!.textContent).toBe('x');
    const button = wrapper.querySelector('button.copy-btn') as HTMLButtonElement;
    expect(button.type).toBe('button');
    expect(button.textContent).toBe('Copy');
    expect(button.title).toBe('Copier le bloc dans le presse-papiers');
    expect(button.contentEditable).toBe('false');
  });

  test('copies the text of the moment, shows the result for 1500 ms', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {});
    setClipboard(writeText);
    const editor = read('```\nx\n```');
    editor.commands.setTextSelection(2);
    editor.commands.insertContent('yz');
    const button = editor.view.dom.querySelector('button.copy-btn') as HTMLButtonElement;
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    button.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
    button.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenCalledWith('xyz');
    expect(button.textContent).toBe('Copié ✓');
    expect(button.classList.contains('copied')).toBe(true);
    await vi.advanceTimersByTimeAsync(1500);
    expect(button.textContent).toBe('Copy');
    expect(button.classList.contains('copied')).toBe(false);
    expect(getMarkdown(editor)).toBe('```\nxyz\n```');
  });

  test('a refused clipboard shows "Erreur" and logs', async () => {
    vi.useFakeTimers();
    setClipboard(async () => {
      throw new Error('denied');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const editor = read('```\nx\n```');
    const button = editor.view.dom.querySelector('button.copy-btn') as HTMLButtonElement;
    button.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(button.textContent).toBe('Erreur');
    expect(error).toHaveBeenCalledWith('clipboard:', expect.any(Error));
    await vi.advanceTimersByTimeAsync(1500);
    expect(button.textContent).toBe('Copy');
    error.mockRestore();
  });
});

describe('tables', () => {
  test('a table is drawn with the class md-table and resizable columns', () => {
    const editor = read('| A | B |\n| --- | --- |\n| 1 | 2 |');
    const table = editor.view.dom.querySelector('.tableWrapper > table.md-table')!;
    expect(table.querySelectorAll('tr')).toHaveLength(2);
    expect(editor.getHTML()).toContain('<table class="md-table"');
  });
});

describe('images from HTML', () => {
  test.each([
    ['data:image/png;base64,iVBO', true],
    ['data:image/webp;base64,UklG', true],
    ['data:image/svg+xml;base64,PHN2', false],
    ['data:text/html,<b>x</b>', false],
    ['mes images/a.png', true],
  ])('an img with src %j is kept: %s', (src, kept) => {
    const editor = makeEditor();
    const content = generateJSON(`<p>a</p><img src="${src}" alt="x">`, editor.extensionManager.extensions);
    editor.commands.setContent(content, false);
    expect(editor.getJSON().content!.some((n) => n.type === 'image')).toBe(kept);
  });
});
