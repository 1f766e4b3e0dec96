// The completion popup of wikilinks: after "[[", the names of the sibling documents that
// contain the typed prefix, plus a row for the prefix itself when it names no sibling.
import type { Editor } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';
import { TextSelection } from '@tiptap/pm/state';
import { isValidWikiName, wikilinkTarget } from './extensions/wikilink';
import { invoke } from './shell';

export interface SuggestContext {
  start: number; // position of the "[["
  prefix: string;
  end: number; // replaced up to here on acceptance, closing brackets included
}

export interface SuggestItem {
  name: string;
  isNew: boolean;
}

// Non-text inline children read as U+FFFC, so offsets in the text equal document positions.
// Code blocks cannot carry the link mark, so no completion is offered there.
export function computeContext(state: EditorState): SuggestContext | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $pos = selection.$from;
  const block = $pos.parent;
  if (!block.isTextblock || block.type.spec.code) return null;
  const text = block.textBetween(0, block.content.size, undefined, '\uFFFC');
  const offset = $pos.parentOffset;
  const opening = text.lastIndexOf('[[', offset - 2);
  if (opening < 0 || offset < 2) return null;
  const prefix = text.slice(opening + 2, offset);
  if (/[[\]\r\n]/.test(prefix)) return null;
  let closing = 0;
  while (closing < 2 && text[offset + closing] === ']') closing++;
  return { start: $pos.start() + opening, prefix, end: $pos.pos + closing };
}

export function filterItems(candidates: readonly string[], prefix: string): SuggestItem[] {
  const wanted = prefix.toLowerCase();
  const items = candidates.filter((name) => name.toLowerCase().includes(wanted)).map((name) => ({ name, isNew: false }));
  if (isValidWikiName(prefix) && !candidates.some((name) => name.toLowerCase() === wanted)) {
    items.unshift({ name: prefix, isNew: true });
  }
  return items;
}

export interface WikilinkSuggestOptions {
  getCurrentPath: () => string | null;
}

export interface WikilinkSuggest {
  isOpen(): boolean;
  hide(): void;
  invalidate(): void;
  destroy(): void;
}

interface ActiveContext extends SuggestContext {
  items: SuggestItem[];
  selected: number;
}

const BLUR_HIDE_MS = 120;

export function createWikilinkSuggest(editor: Editor, options: WikilinkSuggestOptions): WikilinkSuggest {
  let cache: { path: string | null; list: string[] } | null = null;
  let ctx: ActiveContext | null = null;

  const popup = document.createElement('div');
  popup.id = 'wikilink-popup';
  popup.hidden = true;
  document.body.appendChild(popup);

  async function fetchCandidates(): Promise<string[]> {
    const path = options.getCurrentPath();
    if (cache && cache.path === path) return cache.list;
    let list: string[] = [];
    try {
      const reply = await invoke<unknown>('list_md_siblings', { current: path });
      if (Array.isArray(reply)) list = reply.filter((n): n is string => typeof n === 'string');
    } catch {
      // no candidates: only the row for the typed name can show
    }
    cache = { path, list };
    return list;
  }

  function hide(): void {
    ctx = null;
    popup.hidden = true;
  }

  function place(): void {
    try {
      const coords = editor.view.coordsAtPos(editor.state.selection.head);
      popup.style.left = `${Math.round(coords.left)}px`;
      popup.style.top = `${Math.round(coords.bottom + 2)}px`;
    } catch {
      // keep the previous place
    }
  }

  function render(): void {
    if (!ctx || !ctx.items.length) {
      popup.hidden = true;
      return;
    }
    popup.replaceChildren(
      ...ctx.items.map((item, i) => {
        const row = document.createElement('div');
        row.className = i === ctx!.selected ? 'wikilink-item active' : 'wikilink-item';
        row.textContent = item.isNew ? 'Nouveau : ' + item.name : item.name;
        row.addEventListener('mousedown', (event) => {
          event.preventDefault(); // the editor keeps the focus
          accept(item);
        });
        return row;
      }),
    );
    place();
    popup.hidden = false;
  }

  function accept(item: SuggestItem): void {
    const current = ctx;
    if (!current || !item.name) return;
    const { state } = editor;
    const linkType = state.schema.marks.link;
    const link = linkType.create({ href: wikilinkTarget(item.name), 'data-wikilink': 'true' });
    const tr = state.tr.replaceWith(current.start, current.end, state.schema.text(item.name, [link]));
    tr.setSelection(TextSelection.create(tr.doc, current.start + item.name.length));
    tr.removeStoredMark(linkType); // the next typed text is plain
    editor.view.dispatch(tr);
    hide();
    editor.commands.focus();
  }

  function update(): void {
    const found = computeContext(editor.state);
    if (!found) {
      hide();
      return;
    }
    const kept = ctx && ctx.prefix === found.prefix ? ctx.selected : 0;
    ctx = { ...found, items: [], selected: kept };
    render();
    void fetchCandidates().then((list) => {
      const now = computeContext(editor.state);
      if (!now || now.start !== found.start || !ctx) return;
      const items = filterItems(list, now.prefix);
      ctx = { ...now, items, selected: items.length ? Math.min(kept, items.length - 1) : 0 };
      render();
    });
  }

  const isOpen = (): boolean => !popup.hidden && !!ctx && ctx.items.length > 0;

  function onKeyDown(event: KeyboardEvent): void {
    if (!isOpen() || !ctx) return;
    const n = ctx.items.length;
    switch (event.key) {
      case 'ArrowDown':
        ctx.selected = (ctx.selected + 1) % n;
        render();
        break;
      case 'ArrowUp':
        ctx.selected = (ctx.selected - 1 + n) % n;
        render();
        break;
      case 'Enter':
      case 'Tab':
        accept(ctx.items[ctx.selected]);
        break;
      case 'Escape':
        hide();
        break;
      default:
        return;
    }
    // The editor listens on this same element, so only an immediate stop keeps it out.
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  const onTransaction = ({ transaction }: { transaction: { docChanged: boolean; selectionSet: boolean } }): void => {
    if (transaction.docChanged || transaction.selectionSet) update();
  };
  let blurTimer: ReturnType<typeof setTimeout> | undefined;
  const onBlur = (): void => {
    clearTimeout(blurTimer);
    blurTimer = setTimeout(hide, BLUR_HIDE_MS);
  };
  // Focus back within the delay: the popup belongs to what is being typed now.
  const onFocus = (): void => clearTimeout(blurTimer);

  editor.view.dom.addEventListener('keydown', onKeyDown, true);
  editor.on('transaction', onTransaction);
  editor.on('blur', onBlur);
  editor.on('focus', onFocus);

  return {
    isOpen,
    hide,
    invalidate() {
      cache = null;
    },
    destroy() {
      clearTimeout(blurTimer);
      editor.view.dom.removeEventListener('keydown', onKeyDown, true);
      editor.off('transaction', onTransaction);
      editor.off('blur', onBlur);
      editor.off('focus', onFocus);
      popup.remove();
    },
  };
}
