// Following a wikilink: open the sibling document, or offer to create it when it is missing.
import type { Editor } from '@tiptap/core';
import { invoke, openExternal } from '../shell';
import { createWikilinkSuggest, type WikilinkSuggest } from '../wikilink-suggest';
import { alertFailure, errorText } from './commands-errors';
import { showDialog } from './dialog-focus';

export interface ResolvedWikilink {
  target: string;
  exists: boolean;
}

export interface WikilinkNavDeps {
  getCurrentPath: () => string | null;
  openPath: (path: string) => unknown;
  writeFile?: (path: string, content: string) => Promise<unknown>;
}

export interface PendingWikilink {
  target: string;
  href: string;
}

let ed: Editor | null = null;
let navDeps: WikilinkNavDeps | null = null;
let pendingWikilink: PendingWikilink | null = null;
export let wikilinkSuggest: WikilinkSuggest | null = null;


const modal = () => document.getElementById('wikilink-modal');

export function getPendingWikilink(): PendingWikilink | null {
  return pendingWikilink;
}

// The heading written into a new linked document: its file name without a final ".md".
export function newDocumentText(target: string): string {
  const name = target.slice(Math.max(target.lastIndexOf('/'), target.lastIndexOf('\\')) + 1);
  return '# ' + name.replace(/\.md$/i, '') + '\n\n';
}

export async function openWikilink(href: string): Promise<void> {
  if (!navDeps) return;
  let resolved: ResolvedWikilink;
  try {
    resolved = await invoke<ResolvedWikilink>('resolve_wikilink', { current: navDeps.getCurrentPath(), href });
  } catch (error) {
    alertFailure('Wikilink : ' + errorText(error));
    return;
  }
  if (resolved.exists) {
    await navDeps.openPath(resolved.target);
    return;
  }
  pendingWikilink = { target: resolved.target, href };
  const path = document.getElementById('wikilink-path');
  if (path) path.textContent = resolved.target;
  const el = modal();
  // The primary button takes the focus: Enter creates, Escape cancels, and typing stays out of
  // the document behind.
  if (el) showDialog(el, document.getElementById('wikilink-create'));
}

export function closeWikilinkModal(): void {
  const el = modal();
  if (el) el.hidden = true;
  pendingWikilink = null;
  ed?.commands.focus();
}

async function createAndOpen(): Promise<void> {
  const pending = pendingWikilink;
  if (!pending || !navDeps) return;
  const write = navDeps.writeFile ?? ((path: string, content: string) => invoke('write_file', { path, content }));
  try {
    await write(pending.target, newDocumentText(pending.target));
  } catch (error) {
    alertFailure('Erreur de création : ' + errorText(error));
    return; // the dialog stays with its wikilink
  }
  wikilinkSuggest?.invalidate();
  const el = modal();
  if (el) el.hidden = true;
  pendingWikilink = null;
  await navDeps.openPath(pending.target);
}

async function openInBrowser(): Promise<void> {
  const pending = pendingWikilink;
  if (pending) {
    try {
      await openExternal(pending.href);
    } catch {
      // the shell admits only web, mail and telephone addresses
    }
  }
  closeWikilinkModal();
}

export function initWikilinkNav(editor: Editor, deps: WikilinkNavDeps): WikilinkSuggest {
  ed = editor;
  navDeps = deps;
  wikilinkSuggest?.destroy();
  wikilinkSuggest = createWikilinkSuggest(editor, { getCurrentPath: deps.getCurrentPath });

  document.getElementById('wikilink-create')?.addEventListener('click', () => void createAndOpen());
  document.getElementById('wikilink-browser')?.addEventListener('click', () => void openInBrowser());
  document.getElementById('wikilink-cancel')?.addEventListener('click', closeWikilinkModal);
  const el = modal();
  el?.addEventListener('mousedown', (event) => {
    if (event.target === el) closeWikilinkModal();
  });
  el?.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeWikilinkModal();
    }
  });

  // Double-clicked wikilinks arrive through the page's link handler, which calls openWikilink.
  return wikilinkSuggest;
}
