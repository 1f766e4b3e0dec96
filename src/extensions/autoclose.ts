// Automatic closing of pairs: typing an opening character inserts the pair, caret between.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';

export const PAIRS: Readonly<Record<string, string>> = {
  '(': ')',
  '[': ']',
  '{': '}',
  '"': '"',
  '`': '`',
};

export interface AutoClosePairsOptions {
  enabled: boolean;
}

export const AutoClosePairs = Extension.create<AutoClosePairsOptions>({
  name: 'autoClosePairs',

  addOptions() {
    return { enabled: true };
  },

  addProseMirrorPlugins() {
    // The options object is shared with the extension, so a change is seen at the next key press.
    const options = this.options;
    return [
      new Plugin({
        key: new PluginKey('autoClosePairs'),
        props: {
          handleTextInput(view, from, to, text) {
            const close = PAIRS[text];
            if (!options.enabled || from !== to || close === undefined) return false;
            const tr = view.state.tr.insertText(text + close, from, to);
            tr.setSelection(TextSelection.create(tr.doc, from + 1));
            view.dispatch(tr);
            return true;
          },
        },
      }),
    ];
  },
});
