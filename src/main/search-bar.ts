// The search bar: drives the editor's search-and-replace commands and shows the counter.
import type { Editor } from '@tiptap/core';
import { getSearchState, readTextsWhenIdle } from '../extensions/search-replace';
import { exposeViews } from './panels-handle';
import { initWikilinkNav, openWikilink, type WikilinkNavDeps } from './wikilink-nav';

let ed: Editor | null = null;

const byId = <T extends HTMLElement>(id: string): T | null => document.getElementById(id) as T | null;
const bar = () => byId<HTMLElement>('search-bar');
const searchInput = () => byId<HTMLInputElement>('search-input');
const replaceInput = () => byId<HTMLInputElement>('replace-input');
const regexBox = () => byId<HTMLInputElement>('search-regex');

export function isSearchOpen(): boolean {
  const el = bar();
  return !!el && !el.hidden;
}

export function searchCountText(current: number, total: number): string {
  return total ? `${current + 1} / ${total}` : '0 / 0';
}

export function updateSearchCount(): void {
  const count = byId('search-count');
  if (!ed || !count) return;
  const { results, current } = getSearchState(ed.state);
  const text = searchCountText(current, results.length);
  // Called after each change of the document: the same text written again would still ask the
  // page for a new layout.
  if (count.textContent !== text) count.textContent = text;
}

export function runSearch(): void {
  searchQueued = false;
  if (!ed) return;
  ed.commands.setSearch(searchInput()?.value ?? '', regexBox()?.checked ?? false);
  updateSearchCount();
}

// Typing in the field searches the whole document at most once per frame: the first key press
// of a frame searches at once, later ones in the same frame wait for the next. Anything that
// uses the matches first brings the search up to date with the field.
let searchQueued = false;
let searchedThisFrame = false;

function queueSearch(): void {
  if (!searchedThisFrame) {
    runSearch();
    searchedThisFrame = true;
    requestAnimationFrame(() => {
      searchedThisFrame = false;
      if (searchQueued) runSearch();
    });
    return;
  }
  searchQueued = true;
}

function flushSearch(): void {
  if (searchQueued) runSearch();
}

export function openSearch(): void {
  const el = bar();
  const input = searchInput();
  if (!ed || !el || !input) return;
  const { from, to, empty } = ed.state.selection;
  if (!empty) input.value = ed.state.doc.textBetween(from, to, ' ', ' ');
  el.hidden = false;
  input.focus();
  input.select();
  runSearch();
  const editor = ed;
  readTextsWhenIdle(() => editor.state.doc);
}

export function closeSearch(): void {
  searchQueued = false;
  const el = bar();
  if (el) el.hidden = true;
  if (!ed) return;
  ed.commands.searchClear();
  updateSearchCount();
  ed.commands.focus();
}

/**
 * Scrolls every scrolling box between the editor area and the rectangle (the editor area
 * itself, a code block scrolled sideways) so that the rectangle shows, centred when it moves.
 */
export function revealRect(rect: { left: number; right: number; top: number; bottom: number }, from: Element, area: HTMLElement): void {
  let top = rect.top;
  let bottom = rect.bottom;
  let left = rect.left;
  let right = rect.right;
  for (let box: Element | null = from; box; box = box.parentElement) {
    const scrollsY = box.scrollHeight > box.clientHeight;
    const scrollsX = box.scrollWidth > box.clientWidth;
    if (scrollsX || scrollsY) {
      const frame = box.getBoundingClientRect();
      const view = { top: frame.top + box.clientTop, left: frame.left + box.clientLeft };
      const height = box.clientHeight;
      const width = box.clientWidth;
      let dy = 0;
      let dx = 0;
      if (scrollsY && (top < view.top || bottom > view.top + height)) dy = top - view.top - (height - (bottom - top)) / 2;
      if (scrollsX && (left < view.left || right > view.left + width)) dx = left - view.left - (width - (right - left)) / 2;
      const beforeY = box.scrollTop;
      const beforeX = box.scrollLeft;
      box.scrollTop += dy;
      box.scrollLeft += dx;
      // What the box moved, the rectangle moved within the boxes around it.
      top -= box.scrollTop - beforeY;
      bottom -= box.scrollTop - beforeY;
      left -= box.scrollLeft - beforeX;
      right -= box.scrollLeft - beforeX;
    }
    if (box === area) break;
  }
}

// The editor scrolls its selection into view only while it has the focus; from the search bar
// the current match is brought into view here.
function revealCurrentMatch(editor: Editor): void {
  const { results, current } = getSearchState(editor.state);
  const match = results.at(current);
  const area = document.getElementById('editor');
  if (!match || !area) return;
  try {
    const start = editor.view.coordsAtPos(match.from, 1);
    const end = editor.view.coordsAtPos(match.to, -1);
    const { node } = editor.view.domAtPos(match.from);
    const element = node instanceof Element ? node : node.parentElement;
    if (!element) return;
    revealRect(
      { left: Math.min(start.left, end.left), right: Math.max(start.right, end.right), top: start.top, bottom: Math.max(start.bottom, end.bottom) },
      element,
      area,
    );
  } catch {
    // a position without layout (the document just replaced): nothing to scroll to
  }
}

// One step to the next (1) or previous (-1) match, then the counter.
export function searchStep(delta: 1 | -1): void {
  if (!ed) return;
  flushSearch();
  if (ed.commands.searchGoto(delta)) revealCurrentMatch(ed);
  updateSearchCount();
}

function replaceText(): string {
  return replaceInput()?.value ?? '';
}

export type SearchBarDeps = WikilinkNavDeps;

// The browser's form filling looks at each change of a text field: for a field outside any
// form it walks every element of the page for the others, which in a large document is a long
// task after each key typed in the bar. Fields of a form of their own are found in that form.
// The form is empty and hidden, and is never sent: with two text fields, Enter does not send it.
function giveFieldsAForm(el: HTMLElement): void {
  const form = document.createElement('form');
  form.id = 'search-form';
  form.hidden = true;
  form.addEventListener('submit', (event) => event.preventDefault());
  el.append(form);
  for (const input of [searchInput(), replaceInput()]) input?.setAttribute('form', form.id);
}

// Wires the search bar and the wikilink tools (completion popup, following, missing-file dialog).
export function initSearchBar(editor: Editor, deps: SearchBarDeps): void {
  ed = editor;
  initWikilinkNav(editor, deps);
  exposeViews({ openSearch, closeSearch, searchStep, isSearchOpen, openWikilink });
  const el = bar();
  if (!el) return;
  giveFieldsAForm(el);
  searchInput()?.addEventListener('input', queueSearch);
  regexBox()?.addEventListener('change', runSearch);
  byId('search-next')?.addEventListener('click', () => searchStep(1));
  byId('search-prev')?.addEventListener('click', () => searchStep(-1));
  byId('search-replace')?.addEventListener('click', () => {
    flushSearch();
    // The match that becomes current is the one the next press replaces: it must be seen.
    if (editor.commands.searchReplaceCurrent(replaceText())) revealCurrentMatch(editor);
    updateSearchCount();
  });
  byId('search-replace-all')?.addEventListener('click', () => {
    flushSearch();
    editor.commands.searchReplaceAll(replaceText());
    updateSearchCount();
  });
  byId('search-close')?.addEventListener('click', closeSearch);

  // Keys pressed inside the bar. The page's keyboard map leaves F3 alone when the focus is
  // here, so each press moves exactly one match.
  el.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'F3') {
      event.preventDefault();
      searchStep(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      closeSearch();
    }
  });
}
