// The start-up sequence over a recording shell: its order, and what it opens.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/main/editor';
import { pageEditor } from './workspace-fixture';

let log: string[];
let files: Map<string, string>;
let reply: Record<string, unknown>;
let alerts: string[];

beforeEach(() => {
  document.body.innerHTML = '<div id="tabbar"></div><div id="editor"></div><span id="path"></span><span id="counter"></span><span id="app-version"></span><select id="theme-select"></select>';
  log = [];
  alerts = [];
  files = new Map();
  reply = {};
  window.alert = (m?: unknown) => void alerts.push(String(m));
  window.pennaroShell = {
    invoke: (async (cmd: string, args: Record<string, unknown> = {}) => {
      log.push(cmd + (args.path ? ` ${args.path}` : ''));
      if (cmd in reply) {
        const value = reply[cmd];
        if (value instanceof Error) throw value.message;
        return value;
      }
      if (cmd === 'read_file') {
        const text = files.get(args.path as string);
        if (text === undefined) throw 'No such file or directory (os error 2)';
        return text;
      }
      return null;
    }) as never,
    call: (async (area: string, command: string) => {
      log.push(`${area}.${command}`);
      return null;
    }) as never,
    listen: (async (name: string) => {
      log.push(`listen ${name}`);
      return () => {};
    }) as never,
  };
});

async function start(typeMeanwhile = '') {
  vi.resetModules();
  const ws = await import('../../src/main/workspace');
  const { bootstrap } = await import('../../src/main/startup');
  ws.initWorkspace(pageEditor(() => ws.onDocumentChanged()));
  const running = bootstrap();
  if (typeMeanwhile) ws.getEditor().commands.insertContent(typeMeanwhile);
  await running;
  return ws;
}

describe('start-up', () => {
  it('restores geometry before watching the window, then the session, then the command line', async () => {
    reply.get_config = { window_w: 900, window_h: 600, window_x: 1, window_y: 2, theme: 'sombre', reading_wpm: 300 };
    reply.get_session = ['a.md', 'gone.md', 'b.md'];
    files.set('a.md', '# A');
    files.set('b.md', 'b');
    const ws = await start();
    expect(log).toEqual([
      'listen file-drop',
      'listen close-requested',
      'get_config',
      'window.set_size',
      'window.set_position',
      'listen window-resized',
      'listen window-moved',
      'get_session',
      'read_file a.md',
      'read_file gone.md',
      'read_file b.md',
      'initial_file',
    ]);
    expect(ws.tabs.map((t) => t.path)).toEqual(['a.md', 'b.md']);
    expect(ws.getActiveIdx()).toBe(0);
    expect(getMarkdown(ws.getEditor())).toBe('# A');
    expect(alerts).toEqual([]);
    expect(document.body.classList.contains('theme-sombre')).toBe(true);
    expect(document.getElementById('app-version')!.textContent).toBe('0.66.0');
    const { appConfig } = await import('../../src/main/prefs-config');
    expect(appConfig.reading_wpm).toBe(300);
  });

  it('a command-line document outside the session gets its own active tab and is recorded', async () => {
    reply.get_session = ['a.md'];
    reply.initial_file = 'c.md';
    files.set('a.md', 'a');
    files.set('c.md', 'c');
    const ws = await start();
    expect(ws.tabs.map((t) => t.path)).toEqual(['a.md', 'c.md']);
    expect(ws.state.currentPath).toBe('c.md');
    expect(log.slice(-3)).toEqual(['read_file c.md', 'push_recent c.md', 'set_session']);
  });

  it('failing reads leave one untitled tab and the defaults', async () => {
    reply.get_config = new Error('boom');
    reply.get_session = new Error('boom');
    reply.initial_file = new Error('boom');
    const ws = await start();
    expect(ws.tabs).toEqual([{ path: null, markdown: '', dirty: false, scrollTop: 0 }]);
    expect(ws.getActiveIdx()).toBe(0);
    expect(log).not.toContain('window.set_size');
    expect(document.getElementById('path')!.textContent).toBe('(nouveau document)');
  });

  it('text typed while start-up waits for the host stays, in a modified untitled tab', async () => {
    const ws = await start('tapé tôt');
    expect(getMarkdown(ws.getEditor())).toBe('tapé tôt');
    expect(ws.tabs.map((t) => t.path)).toEqual([null]);
    expect(ws.state.dirty).toBe(true);
    expect(document.getElementById('path')!.textContent).toBe('● (nouveau document)');
  });
});
