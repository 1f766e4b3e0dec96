// The wikilink completion: its context in the text, the filtering of candidates, and the popup
// on a real editor with a stand-in host.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { computeContext, createWikilinkSuggest, filterItems, type WikilinkSuggest } from '../../src/wikilink-suggest';
import { newDocumentText } from '../../src/main/wikilink-nav';
import { code, doc, p, t } from './doc-builders';
import { makeEditor, type, write } from './editor-fixture';

const SIBLINGS = ['Alpha', 'beta', 'Doc'];

describe('filterItems', () => {
  const rows = (prefix: string) => filterItems(SIBLINGS, prefix).map((i) => (i.isNew ? `+${i.name}` : i.name));
  it.each([
    ['', ['Alpha', 'beta', 'Doc']],
    ['al', ['+al', 'Alpha']],
    ['alpha', ['Alpha']],
    ['ALPHA', ['Alpha']],
    ['ta', ['+ta', 'beta']],
    ['o', ['+o', 'Doc']],
    ['zz', ['+zz']],
    ['  ', ['+  ']],
  ])('prefix %j', (prefix, expected) => {
    expect(rows(prefix)).toEqual(expected);
  });
});

describe('computeContext', () => {
  const at = (text: string, caretFromEnd = 0) => {
    const editor = makeEditor();
    editor.commands.setContent(doc(p(t(text))), false);
    const end = editor.state.doc.firstChild!.content.size + 1 - caretFromEnd;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
    return computeContext(editor.state);
  };
  it.each([
    ['voir [[al', 0, { start: 6, prefix: 'al', end: 10 }],
    ['voir [[', 0, { start: 6, prefix: '', end: 8 }],
    ['[[al]]', 2, { start: 1, prefix: 'al', end: 7 }],
    ['[[al]]]', 3, { start: 1, prefix: 'al', end: 7 }],
    ['[[x]', 0, null],
    ['[[a]] b', 0, null],
    ['sans crochets', 0, null],
    ['[[a [[b', 0, { start: 5, prefix: 'b', end: 8 }],
  ])('%j with the caret %d from the end', (markdown, back, expected) => {
    expect(at(markdown, back)).toEqual(expected);
  });
  it('nothing inside a code block or with a selection', () => {
    const editor = makeEditor();
    editor.commands.setContent(doc(code('[[a')), false);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 4)));
    expect(computeContext(editor.state)).toBeNull();
    const other = makeEditor();
    other.commands.setContent(doc(p(t('[[abc'))), false);
    other.view.dispatch(other.state.tr.setSelection(TextSelection.create(other.state.doc, 3, 5)));
    expect(computeContext(other.state)).toBeNull();
  });
});

describe('createWikilinkSuggest', () => {
  let calls: Array<{ command: string; args: unknown }>;
  let suggest: WikilinkSuggest | undefined;
  beforeEach(() => {
    calls = [];
    window.pennaroShell = {
      invoke: async (command: string, args?: unknown) => {
        calls.push({ command, args });
        return SIBLINGS as never;
      },
      call: async () => null as never,
      listen: async () => () => {},
    };
  });
  afterEach(() => suggest?.destroy());

  const settle = () => new Promise((r) => setTimeout(r, 0));
  const popupRows = () => Array.from(document.querySelectorAll('#wikilink-popup .wikilink-item')).map((e) => e.textContent);
  const key = (editor: ReturnType<typeof makeEditor>, k: string) => {
    const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
    editor.view.dom.dispatchEvent(event);
    return event;
  };

  it('offers the siblings, filters, and accepts with Enter over the closing brackets', async () => {
    const editor = makeEditor({ autoClosePairs: true, dateFormat: 'YYYY-MM-DD', datetimeFormat: 'YYYY-MM-DD HH:mm:ss' });
    let path: string | null = '/d/Doc.md';
    suggest = createWikilinkSuggest(editor, { getCurrentPath: () => path });
    editor.commands.focus();
    type(editor, 'voir [[');
    await settle();
    expect(editor.state.doc.textContent).toBe('voir [[]]');
    expect(popupRows()).toEqual(['Alpha', 'beta', 'Doc']);
    expect(suggest.isOpen()).toBe(true);
    type(editor, 'al');
    await settle();
    expect(popupRows()).toEqual(['Nouveau : al', 'Alpha']);
    key(editor, 'ArrowDown');
    expect(document.querySelector('#wikilink-popup .active')?.textContent).toBe('Alpha');
    const enter = key(editor, 'Enter');
    expect(enter.defaultPrevented).toBe(true);
    expect(write(editor)).toBe('voir [[Alpha]]');
    expect(suggest.isOpen()).toBe(false);
    type(editor, ' x');
    expect(write(editor)).toBe('voir [[Alpha]] x');
    // one fetch per path until invalidated
    expect(calls).toEqual([{ command: 'list_md_siblings', args: { current: '/d/Doc.md' } }]);
    type(editor, ' [[');
    await settle();
    expect(calls).toHaveLength(1);
    suggest.invalidate();
    path = null;
    type(editor, 'b');
    await settle();
    expect(calls.at(-1)).toEqual({ command: 'list_md_siblings', args: { current: null } });
    key(editor, 'Escape');
    expect(suggest.isOpen()).toBe(false);
    expect(editor.state.doc.textContent).toBe('voir Alpha x [[b]]');
  });

  it('a failing host leaves only the row for the typed name', async () => {
    window.pennaroShell.invoke = async () => {
      throw 'Dossier courant introuvable';
    };
    const editor = makeEditor({ autoClosePairs: false, dateFormat: '', datetimeFormat: '' });
    suggest = createWikilinkSuggest(editor, { getCurrentPath: () => null });
    editor.commands.focus();
    type(editor, '[[N');
    await settle();
    expect(popupRows()).toEqual(['Nouveau : N']);
    key(editor, 'Tab');
    expect(editor.getJSON().content?.[0].content?.[0]).toMatchObject({
      text: 'N',
      marks: [{ type: 'link', attrs: { href: 'N.md', 'data-wikilink': 'true' } }],
    });
  });
});

describe('new linked document', () => {
  it.each([
    ['/d/Note.md', '# Note\n\n'],
    ['C:\\d\\Projet.MD', '# Projet\n\n'],
    ['/d/a.md.md', '# a.md\n\n'],
  ])('%s', (target, expected) => {
    expect(newDocumentText(target)).toBe(expected);
  });
});
