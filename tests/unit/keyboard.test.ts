import { describe, expect, it, vi } from 'vitest';
import { byId, openPage, press, type FakeActions } from './commands-fixture';

type Mods = { ctrl?: boolean; shift?: boolean; meta?: boolean; alt?: boolean };
type Check = (a: FakeActions) => unknown;

describe('keyboard map', () => {
  it.each<[string, string, Mods, Check]>([
    ['Ctrl+S', 's', { ctrl: true }, (a) => expect(a.saveFile).toHaveBeenCalledTimes(1)],
    ['Ctrl+Shift+S', 'S', { ctrl: true, shift: true }, (a) => (expect(a.saveFileAs).toHaveBeenCalledTimes(1), expect(a.saveFile).not.toHaveBeenCalled())],
    ['Cmd+S', 's', { meta: true }, (a) => expect(a.saveFile).toHaveBeenCalledTimes(1)],
    ['Ctrl+Alt+S (Alt not looked at)', 's', { ctrl: true, alt: true }, (a) => expect(a.saveFile).toHaveBeenCalledTimes(1)],
    ['Ctrl+O', 'o', { ctrl: true }, (a) => (expect(a.openFileDialog).toHaveBeenCalledTimes(1), expect(a.toggleOutline).not.toHaveBeenCalled())],
    ['Ctrl+Shift+O', 'O', { ctrl: true, shift: true }, (a) => (expect(a.toggleOutline).toHaveBeenCalledTimes(1), expect(a.openFileDialog).not.toHaveBeenCalled())],
    ['Ctrl+Shift+I', 'I', { ctrl: true, shift: true }, (a) => expect(a.toggleStats).toHaveBeenCalledTimes(1)],
    ['Ctrl+N', 'n', { ctrl: true }, (a) => (expect(a.newTab).toHaveBeenCalledTimes(1), expect(a.saveSession).toHaveBeenCalledTimes(1))],
    ['Ctrl+Shift+N', 'N', { ctrl: true, shift: true }, (a) => expect(a.newTab).toHaveBeenCalledTimes(1)],
    ['Ctrl+F, bar hidden', 'f', { ctrl: true }, (a) => expect(a.openSearch).toHaveBeenCalledTimes(1)],
    ['Ctrl+Shift+W', 'W', { ctrl: true, shift: true }, (a) => expect(a.closeTab).toHaveBeenCalledWith(0)],
    ['Ctrl+Tab', 'Tab', { ctrl: true }, (a) => expect(a.nextTab.mock.calls).toEqual([[1]])],
    ['Ctrl+Shift+Tab', 'Tab', { ctrl: true, shift: true }, (a) => expect(a.nextTab.mock.calls).toEqual([[-1]])],
    ['Ctrl+Shift+T', 'T', { ctrl: true, shift: true }, (a) => expect(a.reopenClosed).toHaveBeenCalledTimes(1)],
    ['F11', 'F11', {}, (a) => expect(a.toggleReadingMode).toHaveBeenCalledTimes(1)],
    ['F5, show closed', 'F5', {}, (a) => expect(a.presentation.open).toHaveBeenCalledTimes(1)],
  ])('%s acts and suppresses the default', (_name, key, mods, check) => {
    const { actions } = openPage();
    const event = press(key, mods);
    check(actions);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each<[string, string, Mods]>([
    ['Ctrl+I (the editor italic)', 'i', { ctrl: true }],
    ['Ctrl+T', 't', { ctrl: true }],
    ['Ctrl+E', 'e', { ctrl: true }],
    ['a plain letter', 's', {}],
    ['Shift+S', 'S', { shift: true }],
    ['Alt+S', 's', { alt: true }],
    ['F3 with the bar hidden', 'F3', {}],
  ])('%s is left alone', (_name, key, mods) => {
    const { actions, invoke } = openPage();
    const event = press(key, mods);
    expect(event.defaultPrevented).toBe(false);
    const calls = Object.values(actions).filter((fn) => 'mock' in fn && fn.mock.calls.length);
    expect(calls).toEqual([]);
    expect(actions.presentation.open).not.toHaveBeenCalled();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('Ctrl+W with no active tab does nothing and keeps the default', () => {
    const { actions } = openPage();
    actions.activeIdx.mockReturnValue(-1);
    expect(press('w', { ctrl: true }).defaultPrevented).toBe(false);
    expect(actions.closeTab).not.toHaveBeenCalled();
  });

  it('Ctrl+W closes the active tab by its index', () => {
    const { actions } = openPage();
    actions.activeIdx.mockReturnValue(2);
    press('w', { ctrl: true });
    expect(actions.closeTab.mock.calls).toEqual([[2]]);
  });

  it('F5 with the show open does nothing but is still suppressed', () => {
    const { actions } = openPage();
    actions.presentation.isOpen.mockReturnValue(true);
    expect(press('F5').defaultPrevented).toBe(true);
    expect(actions.presentation.open).not.toHaveBeenCalled();
  });

  it('Escape leaves reading mode and keeps its default for the others', () => {
    const { actions } = openPage();
    expect(press('Escape').defaultPrevented).toBe(false);
    expect(actions.exitReadingMode).toHaveBeenCalledTimes(1);
  });

  it('Ctrl+P prints the page', () => {
    openPage();
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    expect(press('p', { ctrl: true }).defaultPrevented).toBe(true);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('Ctrl+K opens the link dialog with the URL field focused', () => {
    openPage();
    expect(press('k', { ctrl: true }).defaultPrevented).toBe(true);
    expect(byId('link-modal').hidden).toBe(false);
    expect(document.activeElement).toBe(byId('link-url'));
  });
});

describe('keys with the search bar shown', () => {
  function withBar() {
    const page = openPage();
    byId('search-bar').hidden = false;
    return page;
  }

  it.each([
    ['F3', {}, 1],
    ['Shift+F3', { shift: true }, -1],
  ] as const)('%s outside the bar steps once and refreshes the counter', (_name, mods, delta) => {
    const { actions } = withBar();
    expect(press('F3', mods).defaultPrevented).toBe(true);
    expect(actions.searchGoto.mock.calls).toEqual([[delta]]);
    expect(actions.updateSearchCount).toHaveBeenCalledTimes(1);
    expect(actions.searchGoto.mock.invocationCallOrder[0]).toBeLessThan(actions.updateSearchCount.mock.invocationCallOrder[0]);
  });

  it('F3 inside the bar leaves the step to the bar', () => {
    const { actions } = withBar();
    expect(press('F3', {}, byId('search-input')).defaultPrevented).toBe(true);
    expect(actions.searchGoto).not.toHaveBeenCalled();
  });

  it('Ctrl+F focuses the search field and selects its text instead of reopening', () => {
    const { actions } = withBar();
    const input = byId<HTMLInputElement>('search-input');
    input.value = 'terme';
    press('f', { ctrl: true });
    expect(actions.openSearch).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 5]);
  });
});

describe('keys stopped before the page', () => {
  it('a key whose propagation an inner handler stops never reaches the map', () => {
    const { actions, editor } = openPage();
    // As the completion list does with Tab while it is shown.
    editor.view.dom.addEventListener('keydown', (e) => e.stopPropagation(), { capture: true });
    press('Tab', { ctrl: true }, editor.view.dom);
    expect(actions.nextTab).not.toHaveBeenCalled();
  });
});

describe('shortcut ownership between the page and the editor', () => {
  // The editor sees a key first; a key the page's map takes must not also run an editor binding.
  function selectedWord() {
    const page = openPage('un mot ici');
    page.editor.commands.setTextSelection({ from: 4, to: 7 });
    return page;
  }

  it.each<[string, string, Mods, keyof FakeActions, string]>([
    ['Ctrl+Shift+S', 's', { ctrl: true, shift: true }, 'saveFileAs', 'un mot ici'],
    ['Ctrl+Shift+I', 'I', { ctrl: true, shift: true }, 'toggleStats', 'un mot ici'],
  ])('%s runs the page action only, the selection keeps its marks', (_name, key, mods, action, text) => {
    const page = selectedWord();
    const event = press(key, mods, page.editor.view.dom);
    expect(page.actions[action]).toHaveBeenCalledTimes(1);
    expect(page.markdown()).toBe(text);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each<[string, string, Mods, string]>([
    ['Ctrl+I (no page action)', 'i', { ctrl: true }, 'un *mot* ici'],
    ['Ctrl+Shift+X (the editor strike)', 'x', { ctrl: true, shift: true }, 'un ~~mot~~ ici'],
    ['Ctrl+B', 'b', { ctrl: true }, 'un **mot** ici'],
  ])('%s still reaches the editor', (_name, key, mods, text) => {
    const page = selectedWord();
    press(key, mods, page.editor.view.dom);
    expect(page.markdown()).toBe(text);
  });

  it('the page decides with its own conditions: Ctrl+W with no tab is left to the editor and the web view', async () => {
    const { pageOwnsKey } = await import('../../src/extensions/shortcuts');
    const page = openPage();
    const key = (k: string, mods: Mods = {}) => new KeyboardEvent('keydown', { key: k, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift });
    expect(pageOwnsKey(key('w', { ctrl: true }))).toBe(true);
    page.actions.activeIdx.mockReturnValue(-1);
    expect(pageOwnsKey(key('w', { ctrl: true }))).toBe(false);
    expect(pageOwnsKey(key('F3'))).toBe(false); // the bar is hidden
    byId('search-bar').hidden = false;
    expect(pageOwnsKey(key('F3'))).toBe(true);
    expect(pageOwnsKey(key('t', { ctrl: true }))).toBe(false);
    expect(pageOwnsKey(key('Escape'))).toBe(false);
    page.commands.dispose();
    expect(pageOwnsKey(key('s', { ctrl: true }))).toBe(false);
  });
});
