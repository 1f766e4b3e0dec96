// Preferences dialog, autosave, geometry and quitting over a real editor and a recording shell.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageEditor } from './workspace-fixture';

type Prefs = typeof import('../../src/main/prefs');
type Workspace = typeof import('../../src/main/workspace');

let prefs: Prefs;
let ws: Workspace;
let calls: string[];
let invoked: { cmd: string; args: Record<string, unknown> }[];
let windowState: { minimized: boolean; size: { width: number; height: number }; failSize?: boolean };
let confirmAnswer: boolean;
let asked: string[];

const PREFS_FORM = `
<div id="prefs-modal" hidden><div class="modal">
  <input type="number" id="pref-editor-width"><input type="number" id="pref-autosave"><input type="number" id="pref-wpm">
  <select id="pref-separator"><option value="hr">hr</option><option value="h1">h1</option></select>
  <input id="pref-date-format"><input id="pref-datetime-format"><input type="checkbox" id="pref-autoclose">
  <input id="pref-pdf-author"><input type="checkbox" id="pref-html-inline"><input id="pref-html-css">
  <button id="prefs-cancel"></button><button id="prefs-ok"></button>
</div></div>`;

beforeEach(async () => {
  document.body.innerHTML = `<div id="tabbar"></div><div id="editor"></div><span id="path"></span><span id="counter"></span>${PREFS_FORM}`;
  calls = [];
  invoked = [];
  windowState = { minimized: false, size: { width: 1000, height: 700 } };
  confirmAnswer = true;
  asked = [];
  window.pennaroShell = {
    invoke: (async (cmd: string, args: Record<string, unknown> = {}) => {
      invoked.push({ cmd, args });
      return null;
    }) as never,
    call: (async (area: string, command: string, args: Record<string, unknown> = {}) => {
      calls.push(`${area}.${command}${Object.keys(args).length ? ' ' + JSON.stringify(args) : ''}`);
      if (command === 'is_minimized') return windowState.minimized;
      if (command === 'inner_size') return windowState.size;
      if (command === 'outer_position') return { x: -8, y: 20 };
      if (command === 'set_size' && windowState.failSize) throw 'no size';
      return null;
    }) as never,
    listen: (async () => () => {}) as never,
  };
  window.confirm = ((m?: string) => {
    asked.push(String(m));
    return Promise.resolve(confirmAnswer);
  }) as never;
  vi.resetModules();
  ws = await import('../../src/main/workspace');
  prefs = await import('../../src/main/prefs');
  ws.initWorkspace(pageEditor(() => ws.onDocumentChanged()));
  ws.newTab();
  prefs.initPrefsDialog();
});

afterEach(() => {
  vi.useRealTimers();
});

const input = (id: string) => document.getElementById(id) as HTMLInputElement;
const click = (id: string) => document.getElementById(id)!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
const setPrefsCalls = () => invoked.filter((c) => c.cmd === 'set_prefs').map((c) => c.args.prefs);

describe('preferences dialog', () => {
  it('is filled from the mirror, and saving applies and stores the read values', async () => {
    prefs.openPrefs();
    expect(document.getElementById('prefs-modal')!.hidden).toBe(false);
    expect([input('pref-editor-width').value, input('pref-autoclose').checked, input('pref-html-css').value]).toEqual(['820', true, '']);
    input('pref-editor-width').value = '950';
    input('pref-date-format').value = '';
    input('pref-autoclose').checked = false;
    input('pref-html-css').value = '  /s.css ';
    await prefs.savePrefs();
    expect(document.getElementById('prefs-modal')!.hidden).toBe(true);
    expect(document.documentElement.style.getPropertyValue('--editor-width')).toBe('950px');
    expect(setPrefsCalls()).toEqual([
      {
        editor_width: 950,
        autosave_interval_s: 30,
        slide_separator: 'hr',
        reading_wpm: 200,
        date_format: 'YYYY-MM-DD',
        datetime_format: 'YYYY-MM-DD HH:mm:ss',
        auto_close_pairs: false,
        pdf_author: '',
        html_inline_images: true,
        html_css_path: '/s.css',
      },
    ]);
    const autoClose = ws.getEditor().extensionManager.extensions.find((e) => e.name === 'autoClosePairs')!;
    expect(autoClose.options.enabled).toBe(false);
  });

  it('cancel, a press on the overlay and Escape close without storing', () => {
    for (const close of [
      () => click('prefs-cancel'),
      () => document.getElementById('prefs-modal')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })),
      () => input('pref-wpm').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })),
    ]) {
      prefs.openPrefs();
      input('pref-wpm').value = '300';
      close();
      expect(document.getElementById('prefs-modal')!.hidden).toBe(true);
    }
    expect(prefs.appConfig.reading_wpm).toBe(200);
    expect(setPrefsCalls()).toEqual([]);
  });

  it('a press inside the dialog box keeps it open', () => {
    prefs.openPrefs();
    input('pref-wpm').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(document.getElementById('prefs-modal')!.hidden).toBe(false);
  });
});

describe('autosave', () => {
  it('saves the active modified document with a path at each tick, never an untitled one', async () => {
    vi.useFakeTimers();
    prefs.appConfig.autosave_interval_s = 30;
    prefs.restartAutosave();
    ws.getEditor().commands.insertContent('x');
    await vi.advanceTimersByTimeAsync(31_000);
    expect(invoked.map((c) => c.cmd)).not.toContain('write_file');
    ws.state.currentPath = '/d/a.md';
    await vi.advanceTimersByTimeAsync(30_000);
    expect(invoked.filter((c) => c.cmd === 'write_file').map((c) => c.args.path)).toEqual(['/d/a.md']);
    expect(ws.state.dirty).toBe(false);
  });

  it('0 turns it off', async () => {
    vi.useFakeTimers();
    prefs.appConfig.autosave_interval_s = 0;
    prefs.restartAutosave();
    ws.state.currentPath = '/d/a.md';
    ws.getEditor().commands.insertContent('x');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(invoked.map((c) => c.cmd)).not.toContain('write_file');
  });
});

describe('window geometry', () => {
  const stored = () => invoked.filter((c) => c.cmd === 'set_window_geometry').map((c) => c.args);

  it('a burst of events stores one geometry 500 ms after the last', async () => {
    vi.useFakeTimers();
    for (let i = 0; i < 5; i++) {
      prefs.scheduleSaveGeometry();
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(stored()).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(stored()).toEqual([{ w: 1000, h: 700, x: -8, y: 20 }]);
  });

  it('nothing is stored while minimised or with a zero size', async () => {
    windowState.minimized = true;
    await prefs.saveGeometry();
    windowState.minimized = false;
    windowState.size = { width: 0, height: 700 };
    await prefs.saveGeometry();
    expect(stored()).toEqual([]);
  });

  it('restoring sets the size, then the position; a zero width or a failed size sets nothing more', async () => {
    await prefs.restoreGeometry({ window_w: 0, window_h: 600, window_x: 1, window_y: 2 });
    expect(calls).toEqual([]);
    await prefs.restoreGeometry({ window_w: 900, window_h: 600, window_x: -5, window_y: 2 });
    expect(calls).toEqual(['window.set_size {"width":900,"height":600}', 'window.set_position {"x":-5,"y":2}']);
    calls.length = 0;
    windowState.failSize = true;
    await prefs.restoreGeometry({ window_w: 900, window_h: 600, window_x: -5, window_y: 2 });
    expect(calls).toEqual(['window.set_size {"width":900,"height":600}']);
  });
});

describe('quitting', () => {
  it('closes at once when nothing is modified', async () => {
    await prefs.quitApp();
    expect(asked).toEqual([]);
    expect(calls).toEqual(['window.close']);
  });

  it('asks when an inactive tab is modified, and a no keeps the window', async () => {
    ws.getEditor().commands.insertContent('x');
    ws.newTab('/b.md', 'b');
    confirmAnswer = false;
    await prefs.quitApp();
    expect(asked).toEqual(['Des modifications ne sont pas enregistrées.\nQuitter quand même ?']);
    expect(calls).toEqual([]);
    confirmAnswer = true;
    await prefs.quitApp();
    expect(calls).toEqual(['window.close']);
  });
});
