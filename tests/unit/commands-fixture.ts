// The real page with the real editor on `editor`, the commands attached over a fake set of
// actions, and a fake shell; everything is torn down after each test.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Editor } from '@tiptap/core';
import { afterEach, vi, type Mock } from 'vitest';
import type { CommandActions } from '../../src/main/command-actions';
import { initCommands, type Commands } from '../../src/main/commands';
import { createEditor, getMarkdown, loadMarkdown } from '../../src/main/editor';

const pageHtml = readFileSync(resolve(__dirname, '../../index.html'), 'utf8');

export type FakeActions = { [K in keyof CommandActions]: K extends 'presentation' ? { open: Mock; isOpen: Mock } : Mock };

export function fakeActions(): FakeActions {
  const async = () => vi.fn().mockResolvedValue(undefined);
  return {
    newTab: vi.fn().mockReturnValue(0),
    saveSession: vi.fn(),
    openFileDialog: async(),
    saveFile: async(),
    saveFileAs: async(),
    showRecents: async(),
    exportPdf: async(),
    exportHtml: async(),
    activeIdx: vi.fn().mockReturnValue(0),
    closeTab: async(),
    nextTab: vi.fn(),
    reopenClosed: async(),
    toggleOutline: vi.fn(),
    toggleStats: vi.fn(),
    toggleReadingMode: vi.fn(),
    exitReadingMode: vi.fn(),
    presentation: { open: vi.fn(), isOpen: vi.fn().mockReturnValue(false) },
    openSearch: vi.fn(),
    searchGoto: vi.fn(),
    updateSearchCount: vi.fn(),
    openWikilink: async(),
    openPrefs: vi.fn(),
    quitApp: async(),
  };
}

export interface Page {
  editor: Editor;
  actions: FakeActions;
  commands: Commands;
  invoke: Mock;
  call: Mock;
  alert: Mock;
  markdown(): string;
}

let torn: (() => void)[] = [];
afterEach(() => {
  torn.forEach((f) => f());
  torn = [];
  vi.restoreAllMocks();
});

export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const el = document.getElementById(id);
  if (!el) throw new Error(`missing #${id}`);
  return el as T;
}

export function $<T extends HTMLElement = HTMLElement>(selector: string): T {
  const el = document.querySelector(selector);
  if (!el) throw new Error(`missing ${selector}`);
  return el as T;
}

export function openPage(markdown = ''): Page {
  const parsed = new DOMParser().parseFromString(pageHtml, 'text/html');
  document.replaceChild(document.adoptNode(parsed.documentElement), document.documentElement);
  const invoke = vi.fn().mockResolvedValue(null);
  const call = vi.fn().mockResolvedValue(null);
  window.pennaroShell = { invoke, call, listen: vi.fn() } as never;
  const alert = vi.fn();
  vi.spyOn(window, 'alert').mockImplementation(alert);
  const editor = createEditor(byId('editor'), { autofocus: false });
  loadMarkdown(editor, markdown);
  const actions = fakeActions();
  const commands = initCommands(editor, actions);
  torn.push(() => {
    commands.dispose();
    editor.destroy();
  });
  return { editor, actions, commands, invoke, call, alert, markdown: () => getMarkdown(editor) };
}

/** Lets the promises started by a handler settle. */
export const settle = () => new Promise((r) => setTimeout(r, 0));

/** The editor's focus command gives the focus on the next animation frame. */
export const frame = () => new Promise((r) => setTimeout(r, 40));

export function press(key: string, mods: { ctrl?: boolean; shift?: boolean; meta?: boolean; alt?: boolean } = {}, target: Element = document.body): KeyboardEvent {
  const event = new KeyboardEvent('keydown', {
    key,
    ctrlKey: !!mods.ctrl,
    shiftKey: !!mods.shift,
    metaKey: !!mods.meta,
    altKey: !!mods.alt,
    bubbles: true,
    cancelable: true,
  });
  target.dispatchEvent(event);
  return event;
}

export function click(el: Element, init: MouseEventInit = {}): MouseEvent {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  el.dispatchEvent(event);
  return event;
}
