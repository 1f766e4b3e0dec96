// The outline panel ("Plan"): the document's headings, collapsible per heading key, with the
// heading under the top of the editor area marked active.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';

export interface HeadingEntry {
  level: number;
  text: string;
}

export const UNTITLED_HEADING = '(sans titre)';

// Every heading at every depth (quotes, list items, table cells), in document order.
export function headingEntries(doc: PmNode): HeadingEntry[] {
  const entries: HeadingEntry[] = [];
  doc.descendants((node) => {
    if (node.type.name === 'heading') {
      entries.push({ level: Number(node.attrs.level), text: node.textContent.trim() || UNTITLED_HEADING });
      return false;
    }
    return true;
  });
  return entries;
}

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
export function visibleRows(entries: HeadingEntry[], collapsed: readonly string[]): OutlineRow[] {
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
}

export interface Outline {
  render(): void;
  updateActive(): void;
  setCollapsed(keys: unknown): void;
  getCollapsed(): string[];
}

const ACTIVE_SLACK_PX = 12;

export function createOutline(editor: Editor, panel: HTMLElement, scroller: HTMLElement, options: OutlineOptions = {}): Outline {
  let collapsed: string[] = [];
  let renderedRows: number[] = [];
  let activeIndex = -1;

  const headingElements = (): HTMLElement[] =>
    Array.from(editor.view.dom.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6'));

  function markActive(): void {
    panel.querySelectorAll<HTMLElement>('.outline-row').forEach((row, i) => {
      row.classList.toggle('active', renderedRows[i] === activeIndex);
    });
  }

  function scrollToHeading(index: number): void {
    headingElements()[index]?.scrollIntoView({ block: 'start', behavior: 'smooth' });
  }

  function toggleKey(key: string): void {
    const at = collapsed.indexOf(key);
    if (at >= 0) collapsed.splice(at, 1);
    else collapsed.push(key);
    options.onCollapseChange?.([...collapsed]);
    render();
  }

  function render(): void {
    panel.replaceChildren();
    renderedRows = [];
    const title = document.createElement('div');
    title.className = 'panel-title';
    title.textContent = 'Plan';
    panel.appendChild(title);

    const entries = headingEntries(editor.state.doc);
    if (!entries.length) {
      const empty = document.createElement('div');
      empty.className = 'panel-empty';
      empty.textContent = 'Aucun titre.';
      panel.appendChild(empty);
      return;
    }
    for (const row of visibleRows(entries, collapsed)) {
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
      panel.appendChild(el);
      renderedRows.push(row.index);
    }
    markActive();
  }

  function updateActive(): void {
    const headings = headingElements();
    if (!headings.length) return;
    const contentTop = editor.view.dom.getBoundingClientRect().top;
    const tops = headings.map((h) => h.getBoundingClientRect().top - contentTop);
    const index = activeHeadingIndex(tops, scroller.scrollTop + ACTIVE_SLACK_PX);
    if (index !== activeIndex) {
      activeIndex = index;
      markActive();
    }
  }

  return {
    render,
    updateActive,
    setCollapsed(keys: unknown) {
      collapsed = Array.isArray(keys) ? keys.filter((k): k is string => typeof k === 'string') : [];
      if (!panel.hidden) render();
    },
    getCollapsed: () => [...collapsed],
  };
}
