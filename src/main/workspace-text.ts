// Texts and index rules of the tabbed workspace, kept free of the page so they test alone.
import { displayName } from '../platform';

export const MD_EXTS = ['md', 'markdown', 'mdown', 'mkd'];
export const IMG_EXTS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg'];
export const TITLE_MAX = 32;
export const UNTITLED = 'Sans titre';

export interface TabRecord {
  path: string | null;
  markdown: string;
  dirty: boolean;
  scrollTop: number;
}

/**
 * The first line made of "#", blanks and some text names the document. Only that first
 * candidate counts: a blank title there gives none, whatever follows.
 */
export function docTitle(markdown: string): string | null {
  for (const line of markdown.split('\n')) {
    if (!/^#[ \t]./.test(line)) continue;
    const title = line.slice(1).trim();
    if (title === '') return null;
    const chars = Array.from(title);
    return chars.length > TITLE_MAX ? chars.slice(0, TITLE_MAX).join('') + '…' : title;
  }
  return null;
}

/** A title made fit for a file name: each character that file systems refuse becomes "-". */
export function fileNameFromTitle(title: string): string {
  return title.replace(/[/\\:?*"<>|]/g, '-');
}

export function tabTitle(tab: Pick<TabRecord, 'path' | 'markdown'>): string {
  if (!tab.path) return UNTITLED;
  return displayName(tab.path) || docTitle(tab.markdown) || 'Document';
}

/** The document's path with its last extension replaced, or "document.<ext>" when untitled. */
export function defaultExportPath(path: string | null, ext: string): string {
  if (!path) return `document.${ext}`;
  return `${path.replace(/\.[^.\\/]+$/, '')}.${ext}`;
}

export function extOf(path: string): string {
  const m = /\.([\p{L}\p{N}]+)$/u.exec(path);
  return m ? m[1].toLowerCase() : '';
}

/** A decimal integer read from the start of the text, as the recent-file and preference fields read it. */
export function leadingInt(text: string | null | undefined): number {
  return text == null ? NaN : parseInt(text, 10);
}

export function recentsPrompt(paths: string[]): string {
  const lines = paths.map((p, i) => `${i + 1}. ${p}`);
  return `Fichiers récents :\n\n${lines.join('\n')}\n\nTapez un numéro :`;
}

/** The index chosen in the recent-file prompt, or -1 for anything that names no entry. */
export function recentChoice(answer: string | null, count: number): number {
  const n = leadingInt(answer);
  return Number.isInteger(n) && n >= 1 && n <= count ? n - 1 : -1;
}

export function closeConfirmText(title: string): string {
  return `« ${title} » a des modifications non enregistrées.\nFermer quand même ?`;
}

export const QUIT_CONFIRM_TEXT = 'Des modifications ne sont pas enregistrées.\nQuitter quand même ?';

export function statusPathText(path: string | null, dirty: boolean, markdown: string): string {
  const name = path === null ? '(nouveau document)' : displayName(path) || docTitle(markdown) || 'Document';
  return (dirty ? '● ' : '') + name;
}

export function tabbarSignature(tabs: TabRecord[], activeIdx: number): string {
  return `${activeIdx}|` + tabs.map((t) => tabTitle(t) + (t.dirty ? '*' : '')).join('');
}

export function nextIndex(active: number, step: number, count: number): number {
  return (((active + step) % count) + count) % count;
}

/**
 * Moves the entry at `from` just after the entry at `to` when moving right, just before it
 * when moving left; returns the index the active entry ends at.
 */
export function moveEntry<T>(list: T[], from: number, to: number, active: number): number {
  const activeItem = list[active];
  const target = list[to];
  const [moved] = list.splice(from, 1);
  const at = list.indexOf(target);
  list.splice(from < to ? at + 1 : at, 0, moved);
  return activeItem === undefined ? active : list.indexOf(activeItem);
}

/** Where the active index goes once the entry at `removed` is gone (-1: none left). */
export function activeAfterClose(removed: number, active: number, remaining: number): number {
  if (remaining === 0) return -1;
  if (removed === active) return Math.min(removed, remaining - 1);
  return removed < active ? active - 1 : active;
}
