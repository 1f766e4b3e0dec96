import type MarkdownIt from 'markdown-it';

// tiptap-markdown calls every extension's reader set-up before each parse; rules must be
// added to a given markdown-it instance only once, or every load would stack another copy.
const applied = new WeakMap<MarkdownIt, Set<unknown>>();

export function useOnce(md: MarkdownIt, plugin: (md: MarkdownIt) => void): void {
  let done = applied.get(md);
  if (!done) {
    done = new Set();
    applied.set(md, done);
  }
  if (done.has(plugin)) return;
  done.add(plugin);
  plugin(md);
}

// Attribute values and label text in the intermediate HTML.
export function escAttr(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}
