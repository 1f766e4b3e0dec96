// Large documents: the browser lays out only the top-level blocks near the view.
//
// Every block of a large document may be skipped by the browser while it is off screen
// (`content-visibility: auto`, with its last drawn height remembered); the blocks from a little
// above the view to a few screens below it are always drawn, so that scrolling reaches blocks
// that are ready instead of drawing them in the scrolling frame. The drawn range is one style
// rule on the blocks' rank, moved when the page is idle; the editor's own DOM is never touched.
import type { Editor } from '@tiptap/core';
import { whenIdle } from '../util/idle';
import { DRAWN_AFTER, DRAWN_BEFORE, blockRange, isLargeDocument } from '../util/large-doc';

export { LARGE_DOCUMENT_BLOCKS } from '../util/large-doc';

const BEFORE = DRAWN_BEFORE;
const AFTER = DRAWN_AFTER;

export interface RenderWindow {
  /** The drawn range, as first and last rank (from 1); null when every block is drawn. */
  range(): [number, number] | null;
  /** After a load: the document's size class at once, the drawn range when idle. */
  refresh(): void;
  /** After a change: follows the document across the size threshold. */
  sync(): void;
}

// The rule that keeps ranks `first` to `last` drawn.
export function windowRule(first: number, last: number): string {
  return `@media screen { #editor.large-doc .ProseMirror > :nth-child(n+${first}):nth-child(-n+${last}) { content-visibility: visible; } }`;
}

// The rank (from 0) of the first block whose bottom lies below `top`, by bisection.
export function firstBlockBelow(blocks: HTMLCollection, top: number): number {
  let lo = 0;
  let hi = blocks.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const el = blocks[mid] as HTMLElement;
    if (el.offsetTop + el.offsetHeight <= top) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

export function createRenderWindow(editor: Editor, scroller: HTMLElement): RenderWindow {
  const style = document.createElement('style');
  document.head.appendChild(style);
  let current: [number, number] | null = null;
  let queued = false;

  // Whether the document is large, told to the page at once: before the next frame lays it out.
  function sizeClass(): boolean {
    const large = isLargeDocument(editor.state.doc);
    scroller.classList.toggle('large-doc', large);
    if (!large && current) {
      current = null;
      style.textContent = '';
      editor.commands.setSearchShown(null);
    }
    return large;
  }

  function place(): void {
    queued = false;
    if (!sizeClass()) return;
    const content = editor.view.dom;
    const blocks = content.children;
    const top = scroller.scrollTop - (content.offsetTop || 0);
    const at = firstBlockBelow(blocks, Math.max(0, top)) + 1;
    const first = Math.max(1, at - BEFORE);
    const last = at + AFTER;
    // Moved only once the view has gone a good part of the way to the range's ends.
    if (current && at - current[0] > BEFORE / 2 && current[1] - at > AFTER / 2) return;
    current = [first, last];
    style.textContent = windowRule(first, last);
    // The search highlights follow the same range.
    editor.commands.setSearchShown(blockRange(editor.state.doc, first - 1, last - 1));
  }

  function schedule(): void {
    if (queued) return;
    queued = true;
    whenIdle(place, 100);
  }

  scroller.addEventListener('scroll', schedule, { passive: true });
  return {
    range: () => current,
    refresh: () => {
      if (!sizeClass()) return;
      // A document just put in: the first blocks are drawn; the range follows the view when idle.
      current = null;
      style.textContent = windowRule(1, AFTER);
      schedule();
    },
    sync: () => {
      if (sizeClass() && !current) schedule();
    },
  };
}
