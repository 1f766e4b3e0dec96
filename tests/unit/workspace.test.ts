// The workspace over a real editor, with the host replaced by an in-memory file system.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown, loadMarkdown } from '../../src/main/editor';
import type { MarkdownStorage } from '../../src/main/markdown-dialect';
import type { Node as PmNode } from '@tiptap/pm/model';
import { LARGE_DOCUMENT_BLOCKS } from '../../src/main/render-window';
import { READ_PART } from '../../src/util/read-part';
import { makeEditor } from './editor-fixture';
import { pageEditor } from './workspace-fixture';

type Workspace = typeof import('../../src/main/workspace');

interface FakeHost {
  files: Map<string, string>;
  calls: { cmd: string; args: Record<string, unknown> }[];
  failWrite?: string;
  writeGate?: Promise<void>;
  saveAnswer?: string | null;
  saveOptions: Record<string, unknown>[];
  recents?: string[];
}

let host: FakeHost;
let ws: Workspace;
let alerts: string[];
let confirmAnswer: boolean;

function installShell(): void {
  host = { files: new Map(), calls: [], saveOptions: [] };
  window.pennaroShell = {
    invoke: (async (cmd: string, args: Record<string, unknown> = {}) => {
      host.calls.push({ cmd, args });
      if (cmd === 'read_file') {
        const text = host.files.get(args.path as string);
        if (text === undefined) throw 'No such file or directory (os error 2)';
        return text;
      }
      if (cmd === 'get_recents') return host.recents ?? [];
      if (cmd === 'write_file') {
        await host.writeGate;
        if (host.failWrite) throw host.failWrite;
        host.files.set(args.path as string, args.content as string);
      }
      return null;
    }) as never,
    call: (async (_area: string, command: string, args: Record<string, unknown> = {}) => {
      if (command !== 'save') return null;
      host.saveOptions.push(args);
      return host.saveAnswer ?? null;
    }) as never,
    listen: (async () => () => {}) as never,
  };
}

const sessions = () => host.calls.filter((c) => c.cmd === 'set_session').map((c) => c.args.paths);
const commands = () => host.calls.map((c) => c.cmd);

async function typeInto(text: string): Promise<void> {
  ws.getEditor().chain().focus('end').insertContent(text).run();
}

// The status bar and the panels follow a change in the frame after it.
const nextFrame = (): Promise<unknown> => new Promise((painted) => requestAnimationFrame(painted));

beforeEach(async () => {
  document.body.innerHTML = '<div id="tabbar"></div><div id="editor"></div><span id="path"></span><span id="counter"></span>';
  installShell();
  alerts = [];
  confirmAnswer = true;
  window.alert = (m?: unknown) => void alerts.push(String(m));
  window.confirm = ((m?: string) => {
    alerts.push(`?${m}`);
    return Promise.resolve(confirmAnswer);
  }) as never;
  vi.resetModules();
  ws = await import('../../src/main/workspace');
  const editor = pageEditor(() => ws.onDocumentChanged());
  ws.initWorkspace(editor);
  ws.newTab();
  host.calls.length = 0;
});

const text = (id: string) => document.getElementById(id)!.textContent;

describe('opening', () => {
  it('puts a file into a pristine untitled tab and records it', async () => {
    host.files.set('/d/a.md', '# A');
    await ws.openPath('/d/a.md');
    expect(ws.tabs).toHaveLength(1);
    expect(ws.state).toMatchObject({ currentPath: '/d/a.md', dirty: false });
    expect(getMarkdown(ws.getEditor())).toBe('# A');
    expect(commands()).toEqual(['read_file', 'push_recent', 'set_session']);
    expect(sessions()).toEqual([['/d/a.md']]);
    expect(text('path')).toBe('a.md');
  });

  it('leaves an untitled tab holding typed blanks alone', async () => {
    host.files.set('/d/a.md', '# A');
    await typeInto('   ');
    await ws.openPath('/d/a.md');
    expect(ws.tabs.map((t) => t.path)).toEqual([null, '/d/a.md']);
    expect(ws.tabs[0].dirty).toBe(true);
  });

  it('only activates a tab that already has exactly that path', async () => {
    host.files.set('/d/a.md', 'a');
    host.files.set('/d/A.md', 'A');
    await ws.openPath('/d/a.md');
    await ws.openPath('/d/A.md');
    host.calls.length = 0;
    await ws.openPath('/d/a.md');
    expect(commands()).toEqual([]);
    expect(ws.tabs).toHaveLength(2);
    expect(ws.state.currentPath).toBe('/d/a.md');
  });

  it('counts as opening from the file read to the last part in, a failed read included', async () => {
    const long = Array.from({ length: 700 }, (_, i) => `# Partie ${i}\n\n${'texte '.repeat(60)}`).join('\n\n');
    host.files.set('/d/long.md', long);
    expect(ws.isOpening()).toBe(false);
    const opened = ws.openPath('/d/long.md');
    expect(ws.isOpening()).toBe(true);
    await opened;
    expect(ws.isLoading() && ws.isOpening()).toBe(true);
    ws.finishLoading();
    expect(ws.isOpening()).toBe(false);
    const failed = ws.openPath('/d/none.md');
    expect(ws.isOpening()).toBe(true);
    await failed;
    expect(ws.isOpening()).toBe(false);
  });

  it('a missing file shows the open alert and changes no tab', async () => {
    await ws.openPath('/d/none.md');
    expect(alerts).toEqual(["Erreur d'ouverture : No such file or directory (os error 2)"]);
    expect(ws.tabs.map((t) => t.path)).toEqual([null]);
  });

  it('a long file shows its first part at once, says it is loading, and a save writes it whole', async () => {
    const long = Array.from({ length: 700 }, (_, i) => `# Partie ${i}\n\n${'texte du document '.repeat(24).trim()}`).join('\n\n');
    host.files.set('/d/long.md', long);
    await ws.openPath('/d/long.md');
    expect(ws.isLoading()).toBe(true);
    expect(text('counter')).toBe('Chargement…');
    expect(ws.getEditor().state.doc.childCount).toBeLessThan(200);
    expect(ws.state.dirty).toBe(false);
    ws.getEditor().commands.insertContentAt(3, '!');
    expect(ws.state.dirty).toBe(true);
    await ws.saveFile();
    expect(ws.isLoading()).toBe(false);
    expect(host.files.get('/d/long.md')).toBe('# Pa!' + long.slice(4));
    expect(text('counter')).toMatch(/^\d+ caractères$/);
  });

  describe('a long file read to its end', () => {
    // Parts of every kind, and fences holding heading lines, so that the parts break at awkward places.
    const section = (i: number) =>
      [
        `## Partie ${i}`,
        `${'texte du document '.repeat(20).trim()} [[Lien ${i}]] x^2^.`,
        '- point\n\n  ```\n\n# dans un point\n```\n\n# dans du code\n```',
        '| a | b |\n| - | - |\n| c | d |',
        '~~~\n\n# encore du code\n~~~',
      ].join('\n\n');
    const long = Array.from({ length: 180 }, (_, i) => section(i)).join('\n\n');
    const once = (markdown: string) => {
      const editor = makeEditor();
      loadMarkdown(editor, markdown);
      return editor;
    };
    const loaded = () => vi.waitFor(() => expect(ws.isLoading()).toBe(false), { timeout: 20000, interval: 20 });

    it('is the document read in one go, unmarked, with nothing to undo and the caret at its start', async () => {
      host.files.set('/d/long.md', long);
      await ws.openPath('/d/long.md');
      expect(ws.isLoading()).toBe(true);
      await loaded();
      const editor = ws.getEditor();
      const whole = once(long);
      expect(editor.state.doc.toJSON()).toEqual(whole.state.doc.toJSON());
      expect(ws.state.dirty).toBe(false);
      expect(editor.state.selection.from).toBe(1);
      const before = editor.state.doc;
      expect(editor.commands.undo()).toBe(false);
      expect(editor.state.doc).toBe(before);
      expect(text('counter')).toBe(`${whole.storage.characterCount.characters()} caractères`);
    });

    // A part that would leave a short rest takes it along: the end of the text reads the same
    // whether it comes alone or with the part before.
    it.each([
      ['a short last section', `${long}\n\n# Fin\n\ntexte`],
      ['a last section holding a fence with heading lines', `${long}\n\n# Fin\n\n\`\`\`\n\n# pas un titre\n\`\`\``],
      ['a fence left open near the end', `${long}\n\n# Fin\n\n~~~\n\n# encore du code`],
      ['a heading as the last line', `${long}\n\n# Fin`],
    ])('%s: the end reads as in one go', async (_, text) => {
      host.files.set('/d/long.md', text);
      await ws.openPath('/d/long.md');
      await loaded();
      expect(ws.getEditor().state.doc.toJSON()).toEqual(once(text).state.doc.toJSON());
      expect(ws.activeMarkdown()).toBe(getMarkdown(once(text)));
    });

    // The rest after the first part comes whole when it is within the second part's largest
    // size: its blocks are past the size from which the blocks are drawn near the view only.
    it.each([
      ['a rest within the second part', long, 1],
      ['a longer rest', [long, long, long].join('\n\n'), 2],
    ])('%s comes in one part after the first one, or more', async (_, text, least) => {
      host.files.set('/d/long.md', text);
      const parts: number[] = [];
      ws.getEditor().on('transaction', ({ transaction }) => {
        if (transaction.getMeta(READ_PART)) parts.push(transaction.doc.content.size);
      });
      await ws.openPath('/d/long.md');
      await loaded();
      expect(parts.length === 1).toBe(least === 1);
      expect(parts.length).toBeGreaterThanOrEqual(least);
      expect(ws.getEditor().state.doc.toJSON()).toEqual(once(text).state.doc.toJSON());
    });

    it('keeps what is typed during the load, and undo takes back only that', async () => {
      host.files.set('/d/long.md', long);
      await ws.openPath('/d/long.md');
      ws.getEditor().commands.insertContentAt(4, '!');
      await loaded();
      expect(ws.state.dirty).toBe(true);
      expect(ws.activeMarkdown()).toBe(getMarkdown(once(long.slice(0, 6) + '!' + long.slice(6))));
      ws.getEditor().commands.undo();
      expect(ws.activeMarkdown()).toBe(getMarkdown(once(long)));
    });

    it('is written ahead while the page is idle: a save after a typed character writes its group only', async () => {
      host.files.set('/d/long.md', long);
      await ws.openPath('/d/long.md');
      const storage = ws.getEditor().storage.markdown as MarkdownStorage;
      const allWritten = () => storage.writeAhead(ws.getEditor().state.doc, () => false);
      expect(allWritten()).toBe(false);
      await loaded();
      await vi.waitFor(() => expect(allWritten()).toBe(true), { timeout: 20000, interval: 20 });
      const serialize = vi.spyOn(storage.serializer, 'serialize');
      await typeInto('!');
      await ws.saveFile();
      expect(serialize.mock.calls.length).toBeLessThanOrEqual(2);
      // As a writer that kept nothing writes the same document.
      const copy = makeEditor();
      copy.commands.setContent(ws.getEditor().getJSON(), false);
      expect(host.files.get('/d/long.md')).toBe(getMarkdown(copy));
      expect(host.files.get('/d/long.md')).not.toBe(long);
    });

    // The browser gives one idle callback per idle period: a slice takes up to a frame of it, and
    // stops after the group it must write as soon as a key or a click is waiting.
    it.each([
      ['no input waiting', false],
      ['input waiting', true],
    ])('is written ahead in slices longer than a few milliseconds: %s', async (_, pending) => {
      const idle: IdleRequestCallback[] = [];
      vi.stubGlobal('requestIdleCallback', (f: IdleRequestCallback) => idle.push(f));
      Object.defineProperty(navigator, 'scheduling', { value: { isInputPending: () => pending }, configurable: true });
      try {
        host.files.set('/d/long.md', long);
        await ws.openPath('/d/long.md');
        await loaded();
        const storage = ws.getEditor().storage.markdown as MarkdownStorage;
        const write = storage.writeAhead.bind(storage);
        const slices: number[] = [];
        vi.spyOn(storage, 'writeAhead').mockImplementation((doc, more) => {
          if (doc !== ws.getEditor().state.doc) return write(doc, more);
          slices.push(0);
          return write(doc, (size) => more(size) && ++slices[slices.length - 1] > 0);
        });
        // The slices go on from idle moment to idle moment until every group is written.
        const allWritten = () => write(ws.getEditor().state.doc, () => false);
        await vi.waitFor(
          () => {
            idle.splice(0).forEach((f) => f({ didTimeout: false, timeRemaining: () => 50 }));
            expect(allWritten()).toBe(true);
          },
          { timeout: 20000, interval: 5 },
        );
        expect(slices.length).toBeGreaterThan(1);
        expect(Math.max(...slices) === 1).toBe(pending);
      } finally {
        vi.unstubAllGlobals();
        delete (navigator as { scheduling?: unknown }).scheduling;
      }
    });

    it('is whole in a tab put in the background during the load', async () => {
      host.files.set('/d/long.md', long);
      await ws.openPath('/d/long.md');
      ws.newTab();
      expect(ws.isLoading()).toBe(false);
      expect(ws.tabs[0].markdown).toBe(getMarkdown(once(long)));
      ws.activateTab(0);
      expect(getMarkdown(ws.getEditor())).toBe(getMarkdown(once(long)));
    });
  });

  it('undo right after opening changes nothing', async () => {
    host.files.set('/d/a.md', 'texte');
    await typeInto('x');
    await ws.openPath('/d/a.md');
    ws.getEditor().commands.undo();
    expect(getMarkdown(ws.getEditor())).toBe('texte');
  });
});

describe('tabs', () => {
  it('switching keeps each tab its text and its mark', async () => {
    await typeInto('premier');
    ws.newTab('/d/b.md', 'second');
    expect(getMarkdown(ws.getEditor())).toBe('second');
    ws.activateTab(0);
    expect(getMarkdown(ws.getEditor())).toBe('premier');
    expect(ws.state.dirty).toBe(true);
    expect(document.querySelectorAll('#tabbar .tab-dot')).toHaveLength(1);
    expect(document.querySelector('#tabbar .tab.active .tab-label')!.textContent).toBe('Sans titre');
  });

  it('a new tab and a switch draw the tab bar once, with every tab and the new one active', async () => {
    ws.newTab('/d/a.md', 'a');
    const bar = document.getElementById('tabbar')!;
    const drawn = vi.spyOn(bar, 'replaceChildren');
    ws.newTab('/d/b.md', 'b');
    ws.activateTab(1);
    ws.newTab('/d/c.md', 'c');
    expect(drawn).toHaveBeenCalledTimes(3);
    expect(Array.from(bar.querySelectorAll('.tab-label'), (el) => el.textContent)).toEqual(['Sans titre', 'a.md', 'b.md', 'c.md']);
    expect(bar.querySelector('.tab.active .tab-label')!.textContent).toBe('c.md');
  });

  it('a tab in the background keeps its own undo history and is written out only when read', async () => {
    await typeInto('premier');
    ws.newTab('/d/b.md', 'second');
    await typeInto(' ajout');
    ws.activateTab(0);
    expect(ws.tabs[1].markdown).toBe('second ajout');
    ws.getEditor().commands.undo();
    expect(getMarkdown(ws.getEditor())).toBe('');
    ws.activateTab(1);
    expect(getMarkdown(ws.getEditor())).toBe('second ajout');
    expect(ws.state.dirty).toBe(true);
    ws.getEditor().commands.undo();
    expect(getMarkdown(ws.getEditor())).toBe('second');
    ws.getEditor().commands.undo();
    expect(getMarkdown(ws.getEditor())).toBe('second');
    expect(ws.tabs[0].markdown).toBe('');
  });

  it('a save of a tab switched back to writes its current text', async () => {
    host.files.set('/d/a.md', 'a');
    await ws.openPath('/d/a.md');
    await typeInto(' b');
    ws.newTab();
    ws.activateTab(0);
    await typeInto(' c');
    await ws.saveFile();
    expect(host.files.get('/d/a.md')).toBe('a b c');
    expect(ws.state.dirty).toBe(false);
  });

  it('closing a modified tab asks, and a no keeps it', async () => {
    await typeInto('x');
    confirmAnswer = false;
    await ws.closeTab(0);
    expect(alerts).toEqual(['?« Sans titre » a des modifications non enregistrées.\nFermer quand même ?']);
    expect(ws.tabs).toHaveLength(1);
    expect(getMarkdown(ws.getEditor())).toBe('x');
  });

  it('closing the last tab leaves one untitled tab and an empty session', async () => {
    host.files.set('/d/a.md', 'a');
    await ws.openPath('/d/a.md');
    await ws.closeTab(0);
    expect(ws.tabs.map((t) => t.path)).toEqual([null]);
    expect(sessions().at(-1)).toEqual([]);
    expect(ws.closedStack).toEqual(['/d/a.md']);
    await ws.reopenClosed();
    expect(ws.state.currentPath).toBe('/d/a.md');
    expect(ws.closedStack).toEqual([]);
  });

  it('closing the active tab activates its right neighbour, or the last', async () => {
    ws.newTab('/b.md', 'b');
    ws.newTab('/c.md', 'c');
    ws.activateTab(1);
    await ws.closeTab(1);
    expect(ws.state.currentPath).toBe('/c.md');
    await ws.closeTab(1);
    expect(ws.state.currentPath).toBe(null);
  });

  it('moving sends the session in the new order and keeps the active tab', async () => {
    ws.newTab('/b.md', 'b');
    ws.newTab('/c.md', 'c');
    ws.activateTab(1);
    ws.moveTab(0, 2);
    expect(sessions().at(-1)).toEqual(['/b.md', '/c.md']);
    expect(ws.tabs.map((t) => t.path)).toEqual(['/b.md', '/c.md', null]);
    expect(ws.state.currentPath).toBe('/b.md');
    expect(ws.getActiveIdx()).toBe(0);
  });
});

describe('tab switches', () => {
  const paragraphs = (word: string, count: number) => Array.from({ length: count }, (_, i) => `${word} ${i}`).join('\n\n');

  // The editor's elements are its document's blocks, in order, each drawn from its own block;
  // a small document's elements hold their blocks' text.
  function expectDrawnAsDocument(): void {
    const { view } = ws.getEditor();
    const { doc } = view.state;
    const elements = [...view.dom.children] as (HTMLElement & { pmViewDesc?: { node?: PmNode } })[];
    expect(elements).toHaveLength(doc.childCount);
    const large = doc.childCount >= LARGE_DOCUMENT_BLOCKS;
    elements.forEach((el, i) => {
      expect(el.pmViewDesc?.node?.eq(doc.child(i))).toBe(true);
      if (!large) expect(el.textContent).toBe(doc.child(i).textContent);
    });
  }

  const type = (text: string) => ws.getEditor().chain().focus('end').insertContent(text).run();

  it.each<[string, () => void, string[]]>([
    ['back and forth, typed into each', () => {
      for (let round = 0; round < 3; round++) {
        ws.activateTab(round % 2);
        expectDrawnAsDocument();
        type(` ${round}`);
      }
    }, ['A 0\n\nA 1\n\nA 2 0 2', 'B 0\n\nB 1\n\nB 2 1']],
    ['a tab closed in the background, then the active one', async () => {
      ws.newTab('/c.md', paragraphs('C', 2));
      ws.activateTab(0);
      await ws.closeTab(1);
      expectDrawnAsDocument();
      ws.activateTab(1);
      expectDrawnAsDocument();
      await ws.closeTab(1);
      expectDrawnAsDocument();
    }, ['A 0\n\nA 1\n\nA 2']],
    ['a text read into a new tab while the others keep their drawings', () => {
      ws.activateTab(0);
      ws.newTab('/c.md', paragraphs('C', 4));
      expectDrawnAsDocument();
      ws.activateTab(1);
      expectDrawnAsDocument();
      ws.activateTab(2);
      expectDrawnAsDocument();
    }, ['A 0\n\nA 1\n\nA 2', 'B 0\n\nB 1\n\nB 2', 'C 0\n\nC 1\n\nC 2\n\nC 3']],
    ['more tabs than drawings kept, gone through twice', () => {
      for (let i = 0; i < 12; i++) ws.newTab(`/t${i}.md`, paragraphs(`T${i}`, 2));
      for (let i = 0; i < 28; i++) {
        ws.nextTab(1);
        expectDrawnAsDocument();
      }
      for (let i = 0; i < 12; i++) void ws.closeTab(2);
      ws.activateTab(0);
    }, ['A 0\n\nA 1\n\nA 2', 'B 0\n\nB 1\n\nB 2']],
    ['a tab moved, which keeps it active, edited and then left', () => {
      ws.moveTab(1, 0);
      type(' bis');
      ws.activateTab(1);
      expectDrawnAsDocument();
      ws.activateTab(0);
      expectDrawnAsDocument();
    }, ['B 0\n\nB 1\n\nB 2 bis', 'A 0\n\nA 1\n\nA 2']],
    ['a large document and a small one', () => {
      ws.newTab('/long.md', paragraphs('L', LARGE_DOCUMENT_BLOCKS + 20));
      for (const i of [0, 2, 1, 2, 0]) {
        ws.activateTab(i);
        expectDrawnAsDocument();
      }
      void ws.closeTab(2);
    }, ['A 0\n\nA 1\n\nA 2', 'B 0\n\nB 1\n\nB 2']],
    ['a small document put in place of a large one that starts with the same blocks', async () => {
      ws.newTab('/long.md', paragraphs('L', LARGE_DOCUMENT_BLOCKS + 20));
      ws.newTab('/short.md', paragraphs('L', 3));
      // The drawings kept for the tabs opened last push out those of the first ones.
      for (let i = 0; i < 9; i++) ws.newTab(`/t${i}.md`, paragraphs(`T${i}`, 1));
      // Its caret at the end, the large one draws its last blocks only.
      ws.activateTab(2);
      ws.getEditor().commands.setTextSelection(ws.getEditor().state.doc.content.size - 1);
      await ws.closeTab(2);
      await Promise.resolve();
      expectDrawnAsDocument();
      for (let i = 0; i < 9; i++) await ws.closeTab(3);
    }, ['A 0\n\nA 1\n\nA 2', 'B 0\n\nB 1\n\nB 2', 'L 0\n\nL 1\n\nL 2']],
  ])('each tab is drawn as its document: %s', async (_, steps, written) => {
    ws.getEditor().commands.setContent(paragraphs('A', 3));
    ws.newTab('/b.md', paragraphs('B', 3));
    await steps();
    expectDrawnAsDocument();
    expect(ws.tabs.map((_, i) => (i === ws.getActiveIdx() ? getMarkdown(ws.getEditor()) : ws.tabs[i].markdown))).toEqual(written);
  });

  it('each tab comes back with the caret at its start, as after a load, and typing goes there', () => {
    ws.getEditor().commands.setContent(paragraphs('A', 3));
    ws.newTab('/b.md', paragraphs('B', 3));
    ws.getEditor().commands.setTextSelection(ws.getEditor().state.doc.content.size - 1);
    ws.activateTab(0);
    ws.getEditor().commands.setTextSelection(ws.getEditor().state.doc.content.size - 1);
    ws.activateTab(1);
    ws.getEditor().commands.insertContent('b');
    ws.activateTab(0);
    ws.getEditor().commands.insertContent('a');
    expect(getMarkdown(ws.getEditor())).toBe('aA 0\n\nA 1\n\nA 2');
    expect(ws.tabs[1].markdown).toBe('bB 0\n\nB 1\n\nB 2');
  });

  it('a large tab comes back at the start with the blocks it drew, the caret\'s block drawn apart', () => {
    ws.getEditor().commands.setContent(paragraphs('A', 3));
    ws.newTab('/long.md', paragraphs('L', LARGE_DOCUMENT_BLOCKS + 200));
    const editor = ws.getEditor();
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    const range = ws.getRenderWindow()!.range();
    ws.activateTab(0);
    ws.activateTab(1);
    expect(editor.state.selection.from).toBe(1);
    expect(ws.getRenderWindow()!.range()).toEqual(range);
    expect(editor.view.dom.firstElementChild!.textContent).toBe('L 0');
    expectDrawnAsDocument();
  });
});

describe('tab drags', () => {
  // A minimal stand-in for the browser's drag data, shared by the drag's start and its drop.
  function dragData() {
    const data = new Map<string, string>();
    return {
      effectAllowed: '',
      dropEffect: 'move',
      get types() {
        return [...data.keys()];
      },
      setData: (type: string, value: string) => void data.set(type, value),
      getData: (type: string) => data.get(type) ?? '',
      clearData: () => data.clear(),
      files: [],
      items: [],
    };
  }
  const dragEvent = (type: string, dataTransfer: ReturnType<typeof dragData>) =>
    Object.assign(new Event(type, { bubbles: true, cancelable: true }), { dataTransfer, clientX: 1, clientY: 1 });

  it('a tab dropped on a tab reorders, and dropped on the text leaves the document alone', async () => {
    ws.newTab('/b.md', 'b');
    ws.newTab('/c.md', 'texte');
    const data = dragData();
    document.querySelectorAll('#tabbar .tab')[0].dispatchEvent(dragEvent('dragstart', data));
    expect(data.effectAllowed).toBe('move');
    document.querySelectorAll('#tabbar .tab')[2].dispatchEvent(dragEvent('drop', data));
    expect(ws.tabs.map((t) => t.path)).toEqual(['/b.md', '/c.md', null]);

    const again = dragData();
    document.querySelectorAll('#tabbar .tab')[0].dispatchEvent(dragEvent('dragstart', again));
    const view = ws.getEditor().view;
    view.posAtCoords = () => ({ pos: 1, inside: -1, affinity: 1 });
    view.dom.dispatchEvent(dragEvent('drop', again));
    expect(getMarkdown(ws.getEditor())).toBe('texte');
    expect(ws.state.dirty).toBe(false);
  });
});

describe('saving', () => {
  it('an untitled document goes to Save As; cancelling keeps it untitled and modified', async () => {
    await typeInto('x');
    await ws.saveFile();
    expect(ws.state).toMatchObject({ currentPath: null, dirty: true });
    expect(commands()).not.toContain('write_file');
  });

  it('Save As writes, names the tab after the live title and sends the session', async () => {
    await typeInto('# Mon titre');
    host.saveAnswer = '/d/new.md';
    await ws.saveFileAs();
    expect(host.files.get('/d/new.md')).toBe('# Mon titre');
    expect(ws.state).toMatchObject({ currentPath: '/d/new.md', dirty: false });
    expect(commands()).toEqual(['write_file', 'push_recent', 'set_session']);
    expect(text('path')).toBe('new.md');
    expect(host.saveOptions).toEqual([{ filters: [{ name: 'Markdown', extensions: ['md'] }], defaultPath: 'Mon titre.md' }]);
  });

  it('a failed write keeps the document modified and shows the save alert', async () => {
    host.files.set('/d/a.md', 'a');
    await ws.openPath('/d/a.md');
    await typeInto('b');
    host.failWrite = 'Permission denied (os error 13)';
    await ws.saveFile();
    expect(alerts).toEqual(["Erreur d'enregistrement : Permission denied (os error 13)"]);
    expect(ws.state.dirty).toBe(true);
    await nextFrame();
    expect(text('path')).toBe('● a.md');
  });

  it('Save As proposes the title with the characters file systems refuse replaced by "-"', async () => {
    await typeInto('# Compte rendu 2024/05 : réunion');
    await ws.saveFileAs();
    expect(host.saveOptions.map((o) => o.defaultPath)).toEqual(['Compte rendu 2024-05 - réunion.md']);
  });

  it('a failing autosave is reported once, until a save of that tab succeeds again', async () => {
    host.files.set('/d/a.md', 'a');
    await ws.openPath('/d/a.md');
    await typeInto('b');
    host.failWrite = 'No space left on device (os error 28)';
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await ws.saveFile(true);
    await ws.saveFile(true);
    await ws.saveFile(true);
    expect(alerts).toEqual(["Erreur d'enregistrement : No space left on device (os error 28)"]);
    // The user's own save always answers.
    await ws.saveFile();
    expect(alerts).toHaveLength(2);
    host.failWrite = undefined;
    await ws.saveFile(true);
    expect(host.files.get('/d/a.md')).toBe('ab');
    await typeInto('c');
    host.failWrite = 'No space left on device (os error 28)';
    await ws.saveFile(true);
    await ws.saveFile(true);
    expect(alerts).toHaveLength(3);
    error.mockRestore();
  });

  it('autosave leaves a tab alone while the question about closing it is open', async () => {
    const questions = await import('../../src/main/discard-questions');
    await typeInto('x');
    let answer!: (yes: boolean) => void;
    window.confirm = (() => new Promise<boolean>((r) => (answer = r))) as never;
    const closing = ws.closeTab(0);
    const tab = ws.activeTabObj();
    expect(questions.underQuestion(tab)).toBe(true);
    answer(false);
    await closing;
    expect(questions.underQuestion(tab)).toBe(false);
    expect(ws.tabs).toHaveLength(1);
  });

  it('typing while the write is under way keeps the document modified', async () => {
    host.files.set('/d/a.md', 'a');
    await ws.openPath('/d/a.md');
    await typeInto('b');
    let release!: () => void;
    host.writeGate = new Promise((r) => (release = r));
    const saving = ws.saveFile();
    await typeInto('c');
    release();
    await saving;
    expect(host.files.get('/d/a.md')).toBe('ab');
    expect(ws.state.dirty).toBe(true);
  });
});

describe('status bar and drops', () => {
  it('counts characters and marks a new document', async () => {
    ws.updateStatus();
    expect([text('path'), text('counter')]).toEqual(['(nouveau document)', '0 caractères']);
    await typeInto('abc');
    await nextFrame();
    expect([text('path'), text('counter')]).toEqual(['● (nouveau document)', '3 caractères']);
  });

  it('opens dropped documents, inserts images with forward slashes, ignores the rest', async () => {
    host.files.set('C:\\n\\notes.MKD', 'notes');
    await ws.handleDroppedFiles(['C:\\Images\\photo.JPG', 'C:\\n\\readme.txt'], null);
    expect(getMarkdown(ws.getEditor())).toBe('![](C:/Images/photo.JPG)');
    await ws.handleDroppedFiles(['C:\\n\\notes.MKD'], null);
    expect(ws.state.currentPath).toBe('C:\\n\\notes.MKD');
    expect(ws.tabs).toHaveLength(2);
  });

  it('two images dropped on the text go, the first at the drop point and the second at the caret', async () => {
    ws.newTab('/d/t.md', 'avant\n\naprès');
    const editor = ws.getEditor();
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    await ws.handleDroppedFiles(['/i/un.png', '/i/deux.png'], 0);
    const markdown = getMarkdown(editor);
    expect(markdown.indexOf('![](/i/un.png)')).toBe(0);
    expect(markdown.indexOf('![](/i/deux.png)')).toBeGreaterThan(markdown.indexOf('avant'));
  });
});

describe('recent files', () => {
  it('the prompt lists them, and an answer read from its start opens that entry', async () => {
    host.recents = ['/d/a.md', '/d/b.md'];
    host.files.set('/d/b.md', 'b');
    const prompts: string[] = [];
    window.prompt = (m?: string) => (prompts.push(String(m)), '2 bis');
    await ws.showRecents();
    expect(prompts).toEqual(['Fichiers récents :\n\n1. /d/a.md\n2. /d/b.md\n\nTapez un numéro :']);
    expect(ws.state.currentPath).toBe('/d/b.md');
  });

  it('no recent file is told; a cancelled prompt opens nothing', async () => {
    await ws.showRecents();
    expect(alerts).toEqual(['Aucun fichier récent.']);
    host.recents = ['/d/a.md'];
    window.prompt = () => null;
    await ws.showRecents();
    expect(commands().filter((c) => c === 'read_file')).toEqual([]);
  });
});
