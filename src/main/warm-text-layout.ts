// The first layout of a document's text starts the browser's text machinery cold: each font of
// the page's lists is looked up (asking the host process, font by font and size by size, and
// again for the characters a font lacks) and its shaping is set up, which holds the first screen
// of the first document opened for tens of milliseconds. While the page is idle after start-up,
// a sample of every block and mark of the dialect is read, drawn as the schema draws it inside
// the editor's area (whose rules give it its fonts), laid out once hidden, and taken away. A
// document being opened lays its own text out meanwhile: the sample waits until it is all in,
// so that its tasks do not come between the parts of the document.
import type { Editor } from '@tiptap/core';
import { DOMSerializer } from '@tiptap/pm/model';
import { readMarkdownDocument } from './editor';

const WORDS = 'Le texte édité « À l’œuvre » — Ça, où, Ê, ï, ü… 0123456789 (a) [b] {c} #d & e @ f + g = h / i j < k > ; : ! ? % $ € " \'';
// Every mark, inside every block: a face is set up for each family, size, weight and slant.
const MARKED = `${WORDS} **gras** *italique* ***les deux*** ~~barré~~ \`code\` [lien](x.md) [[Page]] x^2^ H~2~O`;

export const WARM_UP_SAMPLE = [
  ...[1, 2, 3, 4, 5, 6].map((level) => `${'#'.repeat(level)} ${MARKED}`),
  `${MARKED} note[^1].`,
  `- ${MARKED}\n  - ${MARKED}`,
  `1. ${MARKED}`,
  `- [x] ${MARKED}\n- [ ] ${MARKED}`,
  `> ${MARKED}`,
  '```js\nlet v = 1; // « code » É\n```',
  `| ${MARKED} |\n| --- |\n| ${MARKED} |`,
  '---',
  `[^1]: ${MARKED}`,
].join('\n\n');

// How often a warm-up held by a document being opened looks again.
export const HELD_RETRY_MS = 50;

/**
 * Lays the sample out in `area`, the element that holds the editor: each block in a task of its
 * own, one right after the other, so that none makes a long task and all are done soon. While
 * `held` is true (a document is being opened), the next block waits.
 */
export function warmTextLayout(editor: Editor, area: HTMLElement, held: () => boolean = () => false): void {
  if (held()) {
    setTimeout(() => warmTextLayout(editor, area, held), HELD_RETRY_MS);
    return;
  }
  const doc = readMarkdownDocument(editor, WARM_UP_SAMPLE);
  if (!doc) return;
  const serializer = DOMSerializer.fromSchema(editor.schema);
  const layOut = (index: number) => {
    if (index >= doc.childCount || editor.isDestroyed) return;
    if (held()) {
      setTimeout(() => layOut(index), HELD_RETRY_MS);
      return;
    }
    const box = area.ownerDocument.createElement('div');
    box.className = 'ProseMirror';
    box.setAttribute('aria-hidden', 'true');
    box.style.cssText = 'position:absolute;top:0;left:-10000px;width:40em;visibility:hidden;pointer-events:none';
    box.append(serializer.serializeNode(doc.child(index), { document: area.ownerDocument }));
    area.append(box);
    void box.offsetHeight;
    box.remove();
    setTimeout(() => layOut(index + 1), 0);
  };
  layOut(0);
}
