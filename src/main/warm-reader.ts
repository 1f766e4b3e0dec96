// The reader's code (markdown-it's rules, the token reader) runs slowly until the script engine
// has seen enough of it to compile it well: the first large document of a session was read
// about half again as slowly as the next one. While the page is idle after start-up, a sample
// of every block and mark of the dialect is read a number of times, one reading per idle
// moment, and written back as a save writes ahead, so that the writer's code is compiled too
// before a first save; both are thrown away. A document being opened goes first: the readings
// wait for it.
import type { Editor } from '@tiptap/core';
import { readMarkdownDocument } from './editor';
import type { MarkdownStorage } from './markdown-dialect';
import { HELD_RETRY_MS, WARM_UP_SAMPLE } from './warm-text-layout';

// Readings of the sample repeated more times each, up to about 14 KiB, this many in all: the
// engine then compiles the reader's hot parts, as a megabyte read once would have it do. The
// first readings, of code not compiled yet, are the shortest, so that none holds a key long.
const MAX_COPIES = 4;
const sampleOf = (copies: number) => Array.from({ length: copies }, () => WARM_UP_SAMPLE).join('\n\n');
export const WARM_READINGS = 36;

/** Reads the sample `readings` times, each in an idle moment of its own, waiting while `held`. */
export function warmReader(editor: Editor, held: () => boolean, readings = WARM_READINGS, done = 0): void {
  if (done >= readings || editor.isDestroyed || typeof requestIdleCallback !== 'function') return;
  if (held()) {
    setTimeout(() => warmReader(editor, held, readings, done), HELD_RETRY_MS);
    return;
  }
  requestIdleCallback((deadline) => {
    if (editor.isDestroyed) return;
    // A reading takes a few milliseconds: one begins only with time left in the idle moment.
    let read = done;
    if (!held() && deadline.timeRemaining() > 10) {
      const doc = readMarkdownDocument(editor, sampleOf(Math.min(MAX_COPIES, 2 ** read)));
      if (doc) (editor.storage.markdown as MarkdownStorage).writeAhead(doc, () => true);
      read++;
    }
    warmReader(editor, held, readings, read);
  });
}
