// Reading: the adjustments made to the HTML that markdown-it renders before the editor's schema
// reads it, so that what the text says reaches the document.
import { isEmptyLinkKept } from './markdown-dialect';

// The HTML that the reader renders carries a line break after some block elements; those are
// dropped. A line break after an inline element (a link, a code span, emphasis…) is a soft break
// and stays, so that it becomes a blank like any other.
const BLOCK_TAGS = new Set([
  'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'UL', 'OL', 'LI', 'PRE', 'TABLE', 'THEAD', 'TBODY', 'TR', 'TH',
  'TD', 'HR', 'DIV',
]);

function dropBlockLineBreaks(root: HTMLElement): void {
  root.querySelectorAll('*').forEach((el) => {
    const next = el.nextSibling;
    if (BLOCK_TAGS.has(el.tagName) && next?.nodeType === 3 && !el.closest('pre')) {
      next.textContent = (next.textContent ?? '').replace(/^\n/, '');
    }
  });
}

// The editor's HTML reader drops every text node that is a lone line break (or one followed by
// two blanks), which would glue "*a*" and "*b*" across a soft break and empty a code block's
// blank lines. Outside code such a node is a blank; inside code its line breaks become "<br>",
// which the code block reads back as line breaks.
const LONE_BREAK = /^(\n\s\s|\n)$/;

function keepLoneBreaks(root: HTMLElement): void {
  const walker = root.ownerDocument.createTreeWalker(root, 4 /* text */);
  const lone: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (LONE_BREAK.test(node.nodeValue ?? '')) lone.push(node as Text);
  }
  for (const text of lone) {
    if (!text.parentElement?.closest('pre')) {
      text.nodeValue = ' ';
      continue;
    }
    const parts = (text.nodeValue ?? '').split('\n');
    const pieces: Node[] = [];
    parts.forEach((part, i) => {
      if (i) pieces.push(root.ownerDocument.createElement('br'));
      if (part) pieces.push(root.ownerDocument.createTextNode(part));
    });
    text.replaceWith(...pieces);
  }
}

// A list item holds a paragraph first; when its first block is another (a code block, a list, a
// heading, a quote, an image), an empty paragraph goes before it so that the block stays inside
// the item instead of being moved after the list.
const NOT_PARAGRAPH = new Set(['PRE', 'UL', 'OL', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'TABLE', 'HR', 'IMG', 'DIV']);

// Tightness is read from the paragraphs of a list; the ones that reading adds do not count.
function markTightLists(root: HTMLElement): void {
  root.querySelectorAll('ul, ol').forEach((list) => {
    if (!list.querySelector('p')) list.setAttribute('data-tight', 'true');
  });
}

// A list that mixes task items and plain items becomes task lists and bullet lists in a row,
// each run of items in its own list (a task list holds task items only).
function splitMixedTaskLists(root: HTMLElement): void {
  root.querySelectorAll('ul[data-type="taskList"]').forEach((list) => {
    const items = Array.from(list.children);
    const isTask = (item: Element) => item.getAttribute('data-type') === 'taskItem';
    if (items.every(isTask)) return;
    let run: HTMLElement | null = null;
    items.forEach((item, i) => {
      if (!run || isTask(item) !== isTask(items[i - 1])) {
        run = root.ownerDocument.createElement('ul');
        if (isTask(item)) run.setAttribute('data-type', 'taskList');
        if (list.hasAttribute('data-tight')) run.setAttribute('data-tight', 'true');
        list.before(run);
      }
      run.appendChild(item);
    });
    list.remove();
  });
}

const LEAF_TAGS = new Set(['IMG', 'BR']);

// Text of blanks only, or an inline element that holds nothing else: the item's text leaves
// nothing of it at its start.
function isBlankInline(node: Node): boolean {
  if (node.nodeType === 3) return !/\S/.test(node.nodeValue ?? '');
  if (node.nodeType !== 1 || BLOCK_TAGS.has((node as Element).tagName) || LEAF_TAGS.has((node as Element).tagName)) return false;
  if ((node as Element).matches('a[href]:empty')) return !isEmptyLinkKept(node as Element);
  return Array.from(node.childNodes).every(isBlankInline);
}

function openItemsWithParagraph(root: HTMLElement): void {
  root.querySelectorAll('li').forEach((item) => {
    let first = item.firstChild;
    while (first && isBlankInline(first)) first = first.nextSibling;
    if (first?.nodeType === 1 && NOT_PARAGRAPH.has((first as Element).tagName)) {
      item.insertBefore(root.ownerDocument.createElement('p'), item.firstChild);
    }
  });
}

// An image inside a link or emphasis is a block all the same: every inline element around it
// is split in two, up to its block (a paragraph, which is split too, or an item or a cell that
// holds its text without one). The target of a link around it is kept on the image.
function splitAround(child: Element): void {
  const parent = child.parentElement!;
  const before = parent.cloneNode(false) as Element;
  while (parent.firstChild && parent.firstChild !== child) before.appendChild(parent.firstChild);
  // What comes before the image ends its block there, where trailing blanks go: a piece of
  // blanks only goes with them.
  if (before.childNodes.length && !isBlankInline(before)) parent.before(before);
  parent.before(child);
  if (!parent.childNodes.length) parent.remove();
}

function liftNestedImages(root: HTMLElement): void {
  root.querySelectorAll('a[href] img').forEach((img) => {
    const link = img.closest('a[href]')!;
    if (img.hasAttribute('data-href')) return;
    img.setAttribute('data-href', link.getAttribute('href') ?? '');
    if (link.hasAttribute('title')) img.setAttribute('data-link-title', link.getAttribute('title') ?? '');
  });
  root.querySelectorAll('img').forEach((img) => {
    // In a heading or a footnote the image is inline: it stays where it is.
    if (!img.closest('p, li, td, th') || img.closest('h1, h2, h3, h4, h5, h6, .footnote-def')) return;
    while (img.parentElement && !BLOCK_TAGS.has(img.parentElement.tagName)) splitAround(img);
    if (img.parentElement?.tagName === 'P') splitAround(img);
  });
}

export type ReaderParser = {
  md: { renderer: TextRenderer };
  normalizeBlocks(node: HTMLElement): void;
  normalizeInline(node: HTMLElement, content: string): void;
  normalizeDOM(node: HTMLElement, options: { inline?: boolean; content: string }): HTMLElement;
};

// markdown-it leaves escaped characters and character references out of an image's description
// (they are tokens of their own there, which its plain-text rendering skips): they are text.
type InlineToken = { type: string; content: string; children: InlineToken[] | null };
type TextRenderer = { renderInlineAsText(tokens: InlineToken[], options: unknown, env: unknown): string };

function keepEscapesInDescriptions(renderer: TextRenderer): void {
  const plain = renderer.renderInlineAsText;
  const asText = (tokens: InlineToken[]): InlineToken[] =>
    tokens.map((t) =>
      t.type === 'text_special' ? { ...t, type: 'text' } : t.children ? { ...t, children: asText(t.children) } : t,
    );
  renderer.renderInlineAsText = function (tokens, options, env) {
    return plain.call(this, asText(tokens), options, env);
  };
}

export function mendReader(parser: ReaderParser): void {
  keepEscapesInDescriptions(parser.md.renderer);
  parser.normalizeDOM = function (node, { inline, content }) {
    this.normalizeBlocks(node);
    liftNestedImages(node);
    dropBlockLineBreaks(node);
    keepLoneBreaks(node);
    markTightLists(node);
    splitMixedTaskLists(node);
    openItemsWithParagraph(node);
    if (inline) this.normalizeInline(node, content);
    return node;
  };
}
