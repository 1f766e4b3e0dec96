// The search bar: drives the editor's search-and-replace commands and shows the counter.
import type { Editor } from '@tiptap/core';
import { getSearchState } from '../extensions/search-replace';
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
  count.textContent = searchCountText(current, results.length);
}

export function runSearch(): void {
  if (!ed) return;
  ed.commands.setSearch(searchInput()?.value ?? '', regexBox()?.checked ?? false);
  updateSearchCount();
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
}

export function closeSearch(): void {
  const el = bar();
  if (el) el.hidden = true;
  if (!ed) return;
  ed.commands.searchClear();
  updateSearchCount();
  ed.commands.focus();
}

// One step to the next (1) or previous (-1) match, then the counter.
export function searchStep(delta: 1 | -1): void {
  if (!ed) return;
  ed.commands.searchGoto(delta);
  updateSearchCount();
}

function replaceText(): string {
  return replaceInput()?.value ?? '';
}

export type SearchBarDeps = WikilinkNavDeps;

// Wires the search bar and the wikilink tools (completion popup, following, missing-file dialog).
export function initSearchBar(editor: Editor, deps: SearchBarDeps): void {
  ed = editor;
  initWikilinkNav(editor, deps);
  exposeViews({ openSearch, closeSearch, searchStep, isSearchOpen, openWikilink });
  const el = bar();
  if (!el) return;
  searchInput()?.addEventListener('input', runSearch);
  regexBox()?.addEventListener('change', runSearch);
  byId('search-next')?.addEventListener('click', () => searchStep(1));
  byId('search-prev')?.addEventListener('click', () => searchStep(-1));
  byId('search-replace')?.addEventListener('click', () => {
    editor.commands.searchReplaceCurrent(replaceText());
    updateSearchCount();
  });
  byId('search-replace-all')?.addEventListener('click', () => {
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
