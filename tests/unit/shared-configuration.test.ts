// A tab's state put back under the live state's configuration: the same plugins, its own contents.
import { describe, expect, it } from 'vitest';
import { undo, undoDepth } from '@tiptap/pm/history';
import { Plugin, TextSelection, type EditorState } from '@tiptap/pm/state';
import type { Editor } from '@tiptap/core';
import { getMarkdown, loadMarkdown, restoreState } from '../../src/main/editor';
import { samePlugins, underLiveConfiguration } from '../../src/main/shared-configuration';
import { lastFallback } from '../../src/main/markdown-tokens';
import { read } from './editor-fixture';

// An editor showing "vivant", and a state it showed before, edited, then set apart in a
// configuration of its own, with a caret inside it and a pending request to scroll to it: the
// same plugins, another configuration.
function editorAndSaved(): { editor: Editor; live: EditorState; saved: EditorState } {
  const editor = read('autre');
  editor.chain().focus('end').insertContent(' texte').run();
  const state = editor.state.reconfigure({ plugins: editor.state.plugins });
  const saved = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 3)).scrollIntoView());
  loadMarkdown(editor, 'vivant');
  return { editor, live: editor.state, saved };
}

describe('a state under the live configuration', () => {
  it('keeps its document, selection and plugin states, shares the live plugins and asks for no scroll', () => {
    const { live, saved } = editorAndSaved();
    expect(saved.plugins).not.toBe(live.plugins);
    expect(samePlugins(saved, live)).toBe(true);
    const put = underLiveConfiguration(saved, live);
    expect(put.plugins).toBe(live.plugins);
    expect(put.doc).toBe(saved.doc);
    expect(put.selection.eq(saved.selection)).toBe(true);
    const scrollRequest = (state: EditorState) => (state as unknown as { scrollToSelection: number }).scrollToSelection;
    expect(scrollRequest(saved)).toBeGreaterThan(scrollRequest(live));
    expect(scrollRequest(put)).toBe(scrollRequest(live));
    for (const plugin of live.plugins) {
      const key = plugin.spec.key;
      if (key && plugin.spec.state) expect(key.getState(put)).toBe(key.getState(saved));
    }
    // Its own history: undo takes back what was typed in it.
    expect(undoDepth(put)).toBe(undoDepth(saved));
    let undone: EditorState = put;
    undo(put, (tr) => (undone = put.apply(tr)));
    expect(undone.doc.textContent).toBe('autre');
  });

  it('of other plugins is reconfigured to the live ones', () => {
    const { live, saved } = editorAndSaved();
    const fewer = saved.reconfigure({ plugins: saved.plugins.slice(1) });
    const extra = saved.reconfigure({ plugins: [...saved.plugins, new Plugin({})] });
    for (const other of [fewer, extra]) {
      expect(samePlugins(other, live)).toBe(false);
      const put = underLiveConfiguration(other, live);
      expect(samePlugins(put, live)).toBe(true);
      expect(put.doc).toBe(saved.doc);
    }
  });

  it('goes into the editor with its caret at the start, as after a load, without a notification', () => {
    const { editor, live, saved } = editorAndSaved();
    let notified = 0;
    editor.on('update', () => notified++);
    restoreState(editor, saved);
    expect(getMarkdown(editor)).toBe('autre texte');
    expect(editor.state.plugins).toBe(live.plugins);
    expect(editor.state.selection.from).toBe(1);
    expect(editor.view.dom.textContent).toBe('autre texte');
    expect(notified).toBe(0);
  });

  it.each([
    ['read from the tokens', '# Titre\n\ntexte *lu*'],
    ['read through the HTML', '```\n\n\n\n```'],
  ])('a text loaded (%s) goes in under the live configuration, with a fresh history and the caret at the start', (how, text) => {
    const editor = read('avant');
    editor.chain().focus('end').insertContent(' tapé').run();
    const plugins = editor.state.plugins;
    const views = (editor.view as unknown as { pluginViews: unknown[] }).pluginViews.slice();
    loadMarkdown(editor, text);
    expect(lastFallback === null).toBe(how === 'read from the tokens');
    expect(editor.state.plugins).toBe(plugins);
    expect((editor.view as unknown as { pluginViews: unknown[] }).pluginViews).toEqual(views);
    expect(undoDepth(editor.state)).toBe(0);
    expect(editor.state.selection.from).toBe(1);
    expect(getMarkdown(editor)).toBe(getMarkdown(read(text)));
  });
});
