// Search and replace over the editor's document: matches per text block, highlighted by
// decorations, with plain or pattern terms and "$" substitutions in pattern replacements.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export interface SearchMatch {
  from: number;
  to: number;
  match: RegExpExecArray;
}

export interface SearchState {
  term: string;
  regex: boolean;
  caseSensitive: boolean;
  results: SearchMatch[];
  current: number;
  deco: DecorationSet;
}

type SearchMeta = Partial<Pick<SearchState, 'term' | 'regex' | 'caseSensitive' | 'current'>>;

export const searchPluginKey = new PluginKey<SearchState>('searchReplace');

export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function compile(term: string, regex: boolean, caseSensitive: boolean): RegExp | null {
  try {
    return new RegExp(regex ? term : escapeRegExp(term), caseSensitive ? 'g' : 'gi');
  } catch {
    return null; // an unfinished pattern simply finds nothing
  }
}

// Each text block is searched on its own; every character of its searched text keeps the
// document position it came from, and a non-text inline child reads as one blank.
export function findMatches(doc: PmNode, term: string, regex: boolean, caseSensitive = false): SearchMatch[] {
  if (!term) return [];
  const pattern = compile(term, regex, caseSensitive);
  if (!pattern) return [];
  const results: SearchMatch[] = [];
  doc.descendants((block, blockPos) => {
    if (!block.isTextblock) return true;
    let text = '';
    const positions: number[] = [];
    block.forEach((child, offset) => {
      const childPos = blockPos + 1 + offset;
      if (child.isText) {
        const chars = child.text ?? '';
        text += chars;
        for (let i = 0; i < chars.length; i++) positions.push(childPos + i);
      } else {
        text += ' ';
        positions.push(childPos);
      }
    });
    pattern.lastIndex = 0;
    let m: RegExpExecArray | null;
    while ((m = pattern.exec(text)) !== null) {
      if (m[0].length === 0) {
        pattern.lastIndex = m.index + 1;
        continue;
      }
      results.push({ from: positions[m.index], to: positions[m.index + m[0].length - 1] + 1, match: m });
    }
    return false;
  });
  return results;
}

// "$&" and "$<digits>" (all the digits: "$12" is group 12, "$0" the whole match) in pattern
// mode; a missing or unmatched group gives nothing. Plain mode uses the text as it is.
export function expandReplacement(text: string, match: RegExpExecArray | string[], regex: boolean): string {
  if (!regex) return text;
  return text.replace(/\$(&|\d+)/g, (_, ref: string) => (ref === '&' ? match[0] : match[Number(ref)]) ?? '');
}

function decorations(doc: PmNode, results: SearchMatch[], current: number): DecorationSet {
  if (!results.length) return DecorationSet.empty;
  return DecorationSet.create(
    doc,
    results.map((r, i) =>
      Decoration.inline(r.from, r.to, { class: i === current ? 'search-match search-match-current' : 'search-match' }),
    ),
  );
}

export function initialSearchState(): SearchState {
  return { term: '', regex: false, caseSensitive: false, results: [], current: 0, deco: DecorationSet.empty };
}

export function applySearch(tr: Transaction, prev: SearchState): SearchState {
  const meta = tr.getMeta(searchPluginKey) as SearchMeta | undefined;
  const next: SearchState = meta ? { ...prev, ...meta } : prev;
  if (meta || (next.term && tr.docChanged)) {
    const results = findMatches(tr.doc, next.term, next.regex, next.caseSensitive);
    let current = meta?.current ?? prev.current;
    if (current >= results.length) current = 0;
    return { ...next, results, current, deco: decorations(tr.doc, results, current) };
  }
  if (!tr.docChanged) return prev;
  return { ...prev, deco: prev.deco.map(tr.mapping, tr.doc) };
}

export function getSearchState(state: EditorState): SearchState {
  return searchPluginKey.getState(state) ?? initialSearchState();
}

// Replaces one match inside `tr`, the inserted text taking the marks of the match's first
// character.
function replaceMatch(tr: Transaction, m: SearchMatch, text: string, regex: boolean): void {
  const replacement = expandReplacement(text, m.match, regex);
  if (!replacement) {
    tr.delete(m.from, m.to);
    return;
  }
  const marks = tr.doc.nodeAt(m.from)?.marks ?? [];
  tr.replaceWith(m.from, m.to, tr.doc.type.schema.text(replacement, marks));
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    searchReplace: {
      setSearch: (term: string, regex?: boolean) => ReturnType;
      searchGoto: (delta: number) => ReturnType;
      searchReplaceCurrent: (text: string) => ReturnType;
      searchReplaceAll: (text: string) => ReturnType;
      searchClear: () => ReturnType;
    };
  }
}

export const SearchReplace = Extension.create({
  name: 'searchReplace',

  addCommands() {
    return {
      setSearch:
        (term: string, regex = false) =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(searchPluginKey, { term, regex, current: 0 } satisfies SearchMeta);
          return true;
        },
      searchGoto:
        (delta: number) =>
        ({ state, tr, dispatch }) => {
          const { results, current } = getSearchState(state);
          const n = results.length;
          if (!n) return false;
          const index = (((current + delta) % n) + n) % n;
          if (dispatch) {
            const { from, to } = results[index];
            tr.setSelection(TextSelection.create(tr.doc, from, to)).scrollIntoView();
            tr.setMeta(searchPluginKey, { current: index } satisfies SearchMeta);
          }
          return true;
        },
      searchReplaceCurrent:
        (text: string) =>
        ({ state, tr, dispatch }) => {
          const { results, current, regex } = getSearchState(state);
          const m = results[current];
          if (!m) return false;
          if (dispatch) {
            const hadSelection = !tr.selection.empty;
            replaceMatch(tr, m, text, regex);
            if (hadSelection) tr.setSelection(Selection.near(tr.doc.resolve(tr.selection.to), -1));
            // the same index then names the match that followed the replaced one
            tr.setMeta(searchPluginKey, { current } satisfies SearchMeta);
          }
          return true;
        },
      searchReplaceAll:
        (text: string) =>
        ({ state, tr, dispatch }) => {
          const { results, regex } = getSearchState(state);
          if (!results.length) return false;
          if (dispatch) {
            // last to first, so the positions still to be replaced stay valid
            for (let i = results.length - 1; i >= 0; i--) replaceMatch(tr, results[i], text, regex);
            tr.setMeta(searchPluginKey, { current: 0 } satisfies SearchMeta);
          }
          return true;
        },
      searchClear:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(searchPluginKey, { term: '', current: 0 } satisfies SearchMeta);
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin<SearchState>({
        key: searchPluginKey,
        state: {
          init: initialSearchState,
          apply: (tr, prev) => applySearch(tr, prev),
        },
        props: {
          decorations: (state) => searchPluginKey.getState(state)?.deco,
        },
      }),
    ];
  },
});
