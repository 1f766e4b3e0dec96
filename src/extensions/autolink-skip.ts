// The link extension's autolink looks at every change: it compares the documents before and
// after it whole, applies its steps again to the document before, and only then finds that a
// typed letter or a Backspace inside a line links nothing (it links the word before a typed
// blank, or before an Enter). In a large document that is a walk over every block on each key.
// A change made of one replacement by text that does not end in a blank (or by nothing) is
// passed over before any of that: the extension itself would add no link for it.
import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';

// The blanks after which the extension looks for a link, as it has them.
const ENDS_IN_BLANK = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]$/;

/** Whether the changes `trs` made can give no link: one replacement by text ending in no blank. */
export function cannotAutolink(trs: readonly Transaction[]): boolean {
  const steps = trs.flatMap((tr) => tr.steps);
  if (steps.length !== 1 || !(steps[0] instanceof ReplaceStep)) return false;
  const { slice } = steps[0];
  if (slice.openStart || slice.openEnd) return false;
  let text = '';
  let onlyText = true;
  slice.content.forEach((node) => {
    if (node.isText) text += node.text;
    else onlyText = false;
  });
  return onlyText && !ENDS_IN_BLANK.test(text);
}

type Append = (this: Plugin, trs: readonly Transaction[], oldState: EditorState, state: EditorState) => Transaction | null | undefined;

/** The link extension's plugins, its autolink passing over the changes that can give no link. */
export function withAutolinkWhereItCanLink(plugins: Plugin[]): Plugin[] {
  return plugins.map((plugin) => {
    const spec = plugin.spec;
    const append = spec.appendTransaction as Append | undefined;
    // The extension's only plugin that appends transactions, keyed "autolink" (numbered past the first editor).
    if (!append || !/^autolink\$\d*$/.test((plugin as unknown as { key: string }).key)) return plugin;
    const wrapped: Plugin = new Plugin({
      ...spec,
      appendTransaction: (trs, oldState, state) => (cannotAutolink(trs) ? null : append.call(wrapped, trs, oldState, state)),
    });
    return wrapped;
  });
}
