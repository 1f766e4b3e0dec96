// Superscript "^text^" and subscript "~text~", read by markdown-it-sup and markdown-it-sub.
import Subscript from '@tiptap/extension-subscript';
import Superscript from '@tiptap/extension-superscript';
import type MarkdownIt from 'markdown-it';
import sub from 'markdown-it-sub';
import sup from 'markdown-it-sup';
import { useOnce } from '../util/markdown-it-once';

// Both plugins insert themselves right after emphasis; superscript first, so that the
// inline order is emphasis, sub, sup.
function supSubPlugin(md: MarkdownIt): void {
  md.use(sup).use(sub);
}

const markdownSpec = (delimiter: string) => ({
  serialize: { open: delimiter, close: delimiter, mixable: true, expelEnclosingWhitespace: true },
  parse: {
    setup(md: MarkdownIt) {
      useOnce(md, supSubPlugin);
    },
  },
});

export const SuperscriptMd = Superscript.extend({
  addStorage() {
    return { markdown: markdownSpec('^') };
  },
});

export const SubscriptMd = Subscript.extend({
  addStorage() {
    return { markdown: markdownSpec('~') };
  },
});
