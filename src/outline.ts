// The outline panel ("Plan"): the document's headings, collapsible per heading key, with the
// heading under the top of the editor area marked active.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { whenIdle } from './util/idle';
import { headingBlocks, headingEntries, headingsOf, type HeadingEntry } from './outline-headings';

export { UNTITLED_HEADING, headingEntries, type HeadingEntry } from './outline-headings';

// Where the headings inside a block start, from the block's start.
const nestedCache = new WeakMap<PmNode, number[]>();

// The collapse key: level and text with no separator, so equal headings share one state.
export function headingSig(entry: HeadingEntry): string {
  return String(entry.level) + entry.text;
}

export interface OutlineRow {
  index: number;
  entry: HeadingEntry;
  hasChildren: boolean;
  collapsed: boolean;
}

// The rows shown: entries under a collapsed heading with children are skipped.
export function visibleRows(entries: readonly HeadingEntry[], collapsed: readonly string[]): OutlineRow[] {
  const rows: OutlineRow[] = [];
  let hidingLevel: number | null = null;
  entries.forEach((entry, index) => {
    if (hidingLevel !== null && entry.level > hidingLevel) return;
    hidingLevel = null;
    const next = entries[index + 1];
    const hasChildren = !!next && next.level > entry.level;
    const isCollapsed = collapsed.includes(headingSig(entry));
    rows.push({ index, entry, hasChildren, collapsed: isCollapsed });
    if (hasChildren && isCollapsed) hidingLevel = entry.level;
  });
  return rows;
}

// The active heading: the last one whose top lies at most `limit` below the top of the
// content; the first one when even that lies further.
export function activeHeadingIndex(tops: number[], limit: number): number {
  let active = 0;
  for (let i = 0; i < tops.length; i++) {
    if (tops[i] > limit) break;
    active = i;
  }
  return active;
}

export interface OutlineOptions {
  onCollapseChange?: (keys: string[]) => void;
  /** Layout of a large document whose blocks off screen are not drawn. */
  layout?: () => BlockLayout | null;
}

/** A heading's element (its block's while not drawn), and where the heading starts. */
interface HeadingPlace {
  el: HTMLElement;
  pos: number;
}

export interface BlockLayout {
  /** Where an element starts below the content's top, drawn or not; `pos`, where its node starts. */
  topOf(element: HTMLElement, pos?: number): number;
  /** Draws an element's surroundings so that it can be scrolled to. */
  reveal(element: HTMLElement, pos?: number): void;
}

export interface Outline {
  render(): void;
  /** Marks the heading under the top of the editor area, now. */
  updateActive(): void;
  /** The same, later: in the next frame, or when idle after a change of the document. */
  scheduleActive(): void;
  setCollapsed(keys: unknown): void;
  getCollapsed(): string[];
}

const ACTIVE_SLACK_PX = 12;

function nextFrame(fn: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(fn);
  else setTimeout(fn, 16);
}

const rowSignature = (rows: OutlineRow[]): string =>
  rows.map((r) => `${r.index} ${r.entry.level} ${r.hasChildren ? 1 : 0}${r.collapsed ? 1 : 0} ${r.entry.text}`).join('\n');

export function createOutline(editor: Editor, panel: HTMLElement, scroller: HTMLElement, options: OutlineOptions = {}): Outline {
  let collapsed: string[] = [];
  // Counts the changes of the collapsed keys.
  let collapseChanges = 0;
  let renderedRows: number[] = [];
  let rowElements: HTMLElement[] = [];
  let activeRow: HTMLElement | null = null;
  let renderedSignature: string | null = null;
  // What the rows shown were made from.
  let renderedFrom: { entries: readonly HeadingEntry[]; collapseChanges: number } | null = null;
  let activeIndex = -1;
  // The headings' tops below the top of the content, read from the layout only when the
  // document changed since the last reading, and then at most once per frame.
  let tops: number[] | null = null;
  let frameQueued = false;
  let idleQueued = false;

  // The element of each heading, in the order of the entries, and where it starts. A heading in
  // a block that is not drawn stands there as its block's element, which is empty until drawn.
  function headingPlaces(): HeadingPlace[] {
    const places: HeadingPlace[] = [];
    const blocks = editor.view.dom.children;
    for (const { block, offset, rank } of headingBlocks(editor.state.doc)) {
      const count = headingsOf(block).length;
      let el = blocks[rank] as (HTMLElement & { pmViewDesc?: { node?: PmNode } }) | undefined;
      if (!el || el.pmViewDesc?.node !== block) el = (editor.view.nodeDOM(offset) as HTMLElement | null) ?? undefined;
      if (!el) continue;
      if (block.type.name === 'heading') {
        places.push({ el, pos: offset });
        continue;
      }
      const drawn = el.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6');
      nestedHeadings(block, offset).forEach((pos, i) => places.push({ el: (drawn.length < count ? drawnElementAt(pos) : drawn[i]) ?? el, pos }));
    }
    return places;
  }

  // Where the headings inside a block start.
  function nestedHeadings(block: PmNode, offset: number): number[] {
    let found = nestedCache.get(block);
    if (!found) {
      const inner: number[] = [];
      block.descendants((node, pos) => {
        if (node.type.name !== 'heading') return true;
        inner.push(1 + pos);
        return false;
      });
      nestedCache.set(block, (found = inner));
    }
    return found.map((pos) => offset + pos);
  }

  // The element of the node at a position, or of the nearest node around it that is drawn (in a
  // block drawn in part, such as a long list drawn by its items).
  function drawnElementAt(pos: number): HTMLElement | undefined {
    const $pos = editor.state.doc.resolve(pos);
    let el = editor.view.nodeDOM(pos);
    for (let depth = $pos.depth; !el && depth >= 1; depth--) el = editor.view.nodeDOM($pos.before(depth));
    return (el as HTMLElement | null) ?? undefined;
  }

  function markActive(): void {
    const at = renderedRows.indexOf(activeIndex);
    const row = at >= 0 ? rowElements[at] : null;
    if (row === activeRow) return;
    activeRow?.classList.remove('active');
    row?.classList.add('active');
    activeRow = row;
  }

  function scrollToHeading(index: number): void {
    const heading = headingPlaces()[index];
    if (!heading) return;
    options.layout?.()?.reveal(heading.el, heading.pos);
    // Drawn, the heading is an element of its own.
    (heading.el.isConnected && heading.el.getClientRects().length ? heading.el : headingPlaces()[index]?.el)?.scrollIntoView({ block: 'start', behavior: 'smooth' });
  }

  function toggleKey(key: string): void {
    const at = collapsed.indexOf(key);
    if (at >= 0) collapsed.splice(at, 1);
    else collapsed.push(key);
    collapseChanges++;
    options.onCollapseChange?.([...collapsed]);
    render();
  }

  function rowElement(row: OutlineRow): HTMLElement {
    const el = document.createElement('div');
    el.className = 'outline-row';
    el.style.paddingLeft = `${4 + (row.entry.level - 1) * 12}px`;
    const caret = document.createElement('span');
    caret.className = row.hasChildren ? 'outline-caret' : 'outline-caret placeholder';
    caret.textContent = !row.hasChildren ? '•' : row.collapsed ? '▸' : '▾';
    if (row.hasChildren) {
      caret.addEventListener('click', (event) => {
        event.stopPropagation();
        toggleKey(headingSig(row.entry));
      });
    }
    const label = document.createElement('span');
    label.className = 'outline-label';
    label.textContent = row.entry.text;
    el.append(caret, label);
    el.addEventListener('click', () => scrollToHeading(row.index));
    return el;
  }

  // The rows are rebuilt only when they differ from those shown: typing in a paragraph leaves
  // the headings as they were (the same list of them), and nothing needs a second look.
  function render(): void {
    tops = null;
    const entries = headingEntries(editor.state.doc);
    const same = renderedFrom?.entries === entries && renderedFrom.collapseChanges === collapseChanges;
    renderedFrom = { entries, collapseChanges };
    if (same && panel.firstChild) {
      markActive();
      return;
    }
    const rows = visibleRows(entries, collapsed);
    const signature = entries.length ? rowSignature(rows) : '';
    if (signature === renderedSignature && panel.firstChild) {
      markActive();
      return;
    }
    renderedSignature = signature;
    panel.replaceChildren();
    renderedRows = [];
    rowElements = [];
    activeRow = null;
    const title = document.createElement('div');
    title.className = 'panel-title';
    title.textContent = 'Plan';
    panel.appendChild(title);

    if (!entries.length) {
      const empty = document.createElement('div');
      empty.className = 'panel-empty';
      empty.textContent = 'Aucun titre.';
      panel.appendChild(empty);
      return;
    }
    for (const row of rows) {
      const el = rowElement(row);
      panel.appendChild(el);
      renderedRows.push(row.index);
      rowElements.push(el);
    }
    markActive();
  }

  function readTops(): number[] {
    const layout = options.layout?.();
    if (layout) return headingPlaces().map((h) => layout.topOf(h.el, h.pos));
    const contentTop = editor.view.dom.getBoundingClientRect().top;
    return headingPlaces().map((h) => h.el.getBoundingClientRect().top - contentTop);
  }

  function computeActive(): void {
    if (panel.hidden) return;
    tops ??= readTops();
    if (!tops.length) return;
    const index = activeHeadingIndex(tops, scroller.scrollTop + ACTIVE_SLACK_PX);
    if (index !== activeIndex) {
      activeIndex = index;
      markActive();
    }
  }

  // At once: for a panel just shown.
  function updateActive(): void {
    computeActive();
  }

  // On scroll: once per frame, from the tops already read. After a change: when idle, since
  // the headings moved only by what was typed.
  function scheduleActive(): void {
    if (panel.hidden) return;
    if (tops === null) {
      if (idleQueued) return;
      idleQueued = true;
      whenIdle(() => {
        idleQueued = false;
        computeActive();
      }, 200);
      return;
    }
    if (frameQueued) return;
    frameQueued = true;
    nextFrame(() => {
      frameQueued = false;
      computeActive();
    });
  }

  // Images that arrive, a new width or font: the headings moved without a change.
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(() => {
      tops = null;
    }).observe(editor.view.dom);
  }

  return {
    render,
    updateActive,
    scheduleActive,
    setCollapsed(keys: unknown) {
      collapsed = Array.isArray(keys) ? keys.filter((k): k is string => typeof k === 'string') : [];
      collapseChanges++;
      if (!panel.hidden) render();
    },
    getCollapsed: () => [...collapsed],
  };
}
