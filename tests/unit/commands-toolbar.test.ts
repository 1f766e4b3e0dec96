import { describe, expect, it, vi } from 'vitest';
import { $, byId, click, frame, openPage } from './commands-fixture';

const TABLE_3X3 = '|  |  |  |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |';

// Each case: the document, the selection (from, to), the command, the document written after it.
const CASES: [string, string, [number, number], string][] = [
  ['bold', 'un mot', [4, 7], 'un **mot**'],
  ['italic', 'un mot', [4, 7], 'un *mot*'],
  ['strike', 'un mot', [4, 7], 'un ~~mot~~'],
  ['code', 'un mot', [4, 7], 'un `mot`'],
  ['superscript', 'x2', [2, 3], 'x^2^'],
  ['subscript', 'H2O', [2, 3], 'H~2~O'],
  ['h1', 'titre', [1, 1], '# titre'],
  ['h2', 'titre', [1, 1], '## titre'],
  ['h3', 'titre', [1, 1], '### titre'],
  ['h2', '## titre', [1, 1], 'titre'],
  ['paragraph', '### titre', [1, 1], 'titre'],
  ['bulletList', 'a', [1, 1], '- a'],
  ['orderedList', 'a', [1, 1], '1. a'],
  ['taskList', 'a', [1, 1], '- [ ] a'],
  ['blockquote', 'a', [1, 1], '> a'],
  ['codeBlock', 'a', [1, 1], '```\na\n```'],
  ['hr', 'a', [2, 2], 'a\n\n---'],
  ['table', '', [1, 1], TABLE_3X3],
  ['nonsense', 'un mot', [4, 7], 'un mot'],
];

describe('toolbar', () => {
  it.each(CASES)('%s on %j', (cmd, markdown, [from, to], written) => {
    const page = openPage(markdown);
    page.editor.commands.setTextSelection({ from, to });
    const button = document.querySelector(`#toolbar [data-cmd="${cmd}"]`);
    if (button) click(button);
    else page.commands.runCmd(cmd);
    expect(page.markdown()).toBe(written);
  });

  it('every button of the toolbar is a command the editor knows', () => {
    const cmds = [...document.querySelectorAll<HTMLElement>('#toolbar [data-cmd]')].map((b) => b.dataset.cmd);
    openPage();
    const known = new Set([...CASES.map(([c]) => c), 'link', 'image', 'undo', 'redo']);
    expect(cmds.filter((c) => !known.has(c!))).toEqual([]);
  });

  it('a button click leaves the focus in the editor', async () => {
    const page = openPage('un mot');
    byId('link-url').focus();
    click($('#toolbar [data-cmd="bold"]'));
    await frame();
    expect(page.editor.view.hasFocus()).toBe(true);
  });

  it('undo and redo step through the history', () => {
    const page = openPage('un mot');
    page.editor.commands.setTextSelection({ from: 4, to: 7 });
    click($('#toolbar [data-cmd="bold"]'));
    click($('#toolbar [data-cmd="undo"]'));
    expect(page.markdown()).toBe('un mot');
    click($('#toolbar [data-cmd="redo"]'));
    expect(page.markdown()).toBe('un **mot**');
  });

  it.each([
    ['an address', 'images/chat une.png', 'a\n\n![](<images/chat une.png>)'],
    ['an empty answer', '', 'a'],
    ['a cancelled prompt', null, 'a'],
  ])('the image prompt with %s', (_name, answer, written) => {
    const page = openPage('a');
    page.editor.commands.setTextSelection(2);
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue(answer);
    click($('#toolbar [data-cmd="image"]'));
    expect(prompt).toHaveBeenCalledWith("URL de l'image :");
    expect(page.markdown()).toBe(written);
    if (answer) expect(page.editor.getJSON().content?.[1]).toMatchObject({ type: 'image', attrs: { src: answer } });
  });

  it('the link button opens the dialog and leaves the focus in its URL field', () => {
    openPage('a');
    click($('#toolbar [data-cmd="link"]'));
    expect(byId('link-modal').hidden).toBe(false);
    expect(document.activeElement).toBe(byId('link-url'));
  });
});

describe('context menu', () => {
  const rightClick = (x: number, y: number, target: Element) =>
    target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: x, clientY: y }));

  it('a right-click in the editor shows the menu at the pointer instead of the web view menu', () => {
    const page = openPage('a');
    const menu = byId('context-menu');
    expect(menu.hidden).toBe(true);
    expect(rightClick(120, 80, page.editor.view.dom)).toBe(false);
    expect([menu.hidden, menu.style.left, menu.style.top]).toEqual([false, '120px', '80px']);
    rightClick(30, 40, page.editor.view.dom);
    expect([menu.hidden, menu.style.left, menu.style.top]).toEqual([false, '30px', '40px']);
  });

  it('a right-click outside the editor leaves the web view its own menu', () => {
    openPage();
    expect(rightClick(5, 5, byId('statusbar'))).toBe(true);
    expect(byId('context-menu').hidden).toBe(true);
  });

  it('a primary click outside or Escape hides it; another key or button does not', () => {
    const page = openPage('a');
    const menu = byId('context-menu');
    rightClick(10, 10, page.editor.view.dom);
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    click(byId('statusbar'), { button: 1 });
    expect(menu.hidden).toBe(false);
    click(menu);
    expect(menu.hidden).toBe(false);
    click(byId('statusbar'));
    expect(menu.hidden).toBe(true);
    rightClick(10, 10, page.editor.view.dom);
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(menu.hidden).toBe(true);
  });

  it('a click that a control below stops still hides it', () => {
    const page = openPage('a');
    const menu = byId('context-menu');
    rightClick(10, 10, page.editor.view.dom);
    const control = byId('statusbar');
    control.addEventListener('click', (e) => e.stopPropagation());
    click(control);
    expect(menu.hidden).toBe(true);
  });

  it('"Convertir en Titre 1" on a level-1 heading turns it into a paragraph and hides the menu', async () => {
    const page = openPage('# Titre');
    page.editor.commands.setTextSelection(3);
    rightClick(10, 10, page.editor.view.dom);
    click($('#context-menu [data-cmd="h1"]'));
    expect(page.markdown()).toBe('Titre');
    expect(byId('context-menu').hidden).toBe(true);
    await frame();
    expect(page.editor.view.hasFocus()).toBe(true);
  });

  it('its entries are the commands of the toolbar', () => {
    openPage();
    const toolbar = new Set([...document.querySelectorAll<HTMLElement>('#toolbar [data-cmd]')].map((b) => b.dataset.cmd));
    const entries = [...document.querySelectorAll<HTMLElement>('#context-menu [data-cmd]')].map((b) => b.dataset.cmd);
    expect(entries.filter((c) => c !== 'paragraph' && !toolbar.has(c))).toEqual([]);
  });
});
