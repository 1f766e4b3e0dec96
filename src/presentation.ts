// The slide show: the document cut into slides at separator lines, rendered by a Markdown
// renderer of its own and shown one at a time over the whole window.
import type { Editor } from '@tiptap/core';
import MarkdownIt from 'markdown-it';
import sub from 'markdown-it-sub';
import sup from 'markdown-it-sup';
import { getMarkdown } from './main/editor';

// Raw HTML shows as text; task boxes, wikilinks and footnotes show as their Markdown.
export const slideRenderer = new MarkdownIt({ html: false, linkify: true, breaks: false, typographer: false })
  .use(sup)
  .use(sub);

// A rule line: one of "-", "*" or "_" three or more times, blanks around it allowed.
const RULE_LINE = /^[ \t]*(?:-{3,}|\*{3,}|_{3,})[ \t]*$/;

// The cut looks at lines only, so a separator inside a fenced code block cuts too.
export function buildSlides(markdown: string, separator: string): string[] {
  const pieces: string[][] = [[]];
  for (const line of markdown.split('\n')) {
    if (separator === 'h1') {
      if (line.startsWith('# ')) pieces.push([]);
      pieces[pieces.length - 1].push(line);
    } else if (RULE_LINE.test(line)) {
      pieces.push([]);
    } else {
      pieces[pieces.length - 1].push(line);
    }
  }
  const slides = pieces.map((lines) => lines.join('\n').trim()).filter(Boolean);
  return slides.length ? slides : [''];
}

export interface Presentation {
  open(): void;
  close(): void;
  isOpen(): boolean;
}

const NEXT_KEYS = new Set(['ArrowRight', 'PageDown', ' ']);
const PREV_KEYS = new Set(['ArrowLeft', 'PageUp']);

export function createPresentation(editor: Editor, slideSeparator: () => string | null | undefined): Presentation {
  const overlay = document.getElementById('presentation') as HTMLElement;
  const slideArea = overlay.querySelector<HTMLElement>('.present-slide')!;
  const counter = document.getElementById('present-count');
  overlay.tabIndex = -1; // it takes the focus so typed keys do not reach the document
  let slides: string[] = [''];
  let index = 0;

  const isOpen = (): boolean => !overlay.hidden;

  function show(): void {
    slideArea.innerHTML = slideRenderer.render(slides[index]);
    if (counter) counter.textContent = `${index + 1} / ${slides.length}`;
    slideArea.scrollTop = 0;
  }

  function goTo(target: number): void {
    index = Math.min(Math.max(target, 0), slides.length - 1);
    show();
  }

  function open(): void {
    slides = buildSlides(getMarkdown(editor), slideSeparator() ?? 'hr');
    index = 0;
    overlay.hidden = false;
    show();
    try {
      overlay.requestFullscreen?.()?.catch(() => {});
    } catch {
      // no full screen: the overlay still covers the window
    }
    overlay.focus();
  }

  function close(): void {
    overlay.hidden = true;
    const leaving = document.fullscreenElement ? document.exitFullscreen?.()?.catch(() => {}) : undefined;
    editor.commands.focus();
    // leaving full screen can take the focus away from the page's elements once more
    void leaving?.then(() => editor.commands.focus());
  }

  document.getElementById('present-next')?.addEventListener('click', () => goTo(index + 1));
  document.getElementById('present-prev')?.addEventListener('click', () => goTo(index - 1));
  document.getElementById('present-close')?.addEventListener('click', close);

  // Heard on the whole page; the keys still go on to the page's own keyboard map.
  document.addEventListener('keydown', (event) => {
    if (!isOpen()) return;
    const { key } = event;
    if (NEXT_KEYS.has(key)) goTo(index + 1);
    else if (PREV_KEYS.has(key)) goTo(index - 1);
    else if (key === 'Home') goTo(0);
    else if (key === 'End') goTo(slides.length - 1);
    else if (key === 'Escape') close();
    else return;
    event.preventDefault();
  });

  return { open, close, isOpen };
}
