// The side panels (outline, statistics), reading mode and the slide show, wired to the page.
import type { Editor } from '@tiptap/core';
import { createOutline, type Outline } from '../outline';
import { createPresentation, type Presentation } from '../presentation';
import { invoke } from '../shell';
import { createStats, type Stats } from '../stats';
import { exposeViews } from './panels-handle';
import { finishLoading, getRenderWindow } from './workspace';

export interface PanelsDeps {
  getCurrentPath: () => string | null;
  // The preferences, read at every use so that a change needs no new panel.
  getReadingWpm?: () => number | null | undefined;
  getSlideSeparator?: () => string | null | undefined;
}

let ed: Editor | null = null;
let panelDeps: PanelsDeps | null = null;
export let outline: Outline | null = null;
export let stats: Stats | null = null;
export let presentation: Presentation | null = null;

const outlinePanel = () => document.getElementById('outline-panel');
const statsPanel = () => document.getElementById('stats-panel');
const isShown = (el: HTMLElement | null): el is HTMLElement => !!el && !el.hidden;

export function refreshPanels(): void {
  if (isShown(outlinePanel())) {
    outline?.render();
    outline?.scheduleActive();
  }
  if (isShown(statsPanel())) stats?.render();
}

export function toggleOutline(): void {
  const panel = outlinePanel();
  if (!panel) return;
  panel.hidden = !panel.hidden;
  if (!panel.hidden) {
    outline?.render();
    outline?.updateActive();
  }
}

export function toggleStats(): void {
  const panel = statsPanel();
  if (!panel) return;
  panel.hidden = !panel.hidden;
  if (!panel.hidden) stats?.render();
}

export function isReadingMode(): boolean {
  return document.body.classList.contains('reading-mode');
}

// Editing is switched without an update notification, so the modified mark stays as it was.
export function setReadingMode(on: boolean): void {
  document.body.classList.toggle('reading-mode', on);
  if (!ed) return;
  ed.setEditable(!on, false);
  if (!on) ed.commands.focus();
}

export function toggleReadingMode(): void {
  setReadingMode(!isReadingMode());
}

export function exitReadingMode(): void {
  if (isReadingMode()) setReadingMode(false);
}

const currentPath = (): string | null => panelDeps?.getCurrentPath() ?? null;

// Not awaited: the set stays for this page even when the host cannot store it.
export function persistOutlineCollapse(keys: string[]): void {
  invoke('set_outline_collapsed', { current: currentPath(), collapsed: keys }).catch((error: unknown) =>
    console.error('set_outline_collapsed:', error),
  );
}

// The collapsed keys held now, for storing them under a new path (Save As).
export function outlineCollapsedKeys(): string[] {
  return outline?.getCollapsed() ?? [];
}

export async function applyOutlineForCurrent(): Promise<void> {
  let keys: unknown = [];
  try {
    keys = await invoke('get_outline_collapsed', { current: currentPath() });
  } catch {
    keys = [];
  }
  outline?.setCollapsed(keys);
}

// The slides are cut from the whole document: a long one still being read is read to its end.
export function openPresentation(): void {
  if (!presentation || presentation.isOpen()) return;
  finishLoading();
  presentation.open();
}

export function initPanels(editor: Editor, deps: PanelsDeps): void {
  ed = editor;
  panelDeps = deps;
  const scroller = document.getElementById('editor') ?? editor.view.dom.parentElement!;
  const oPanel = outlinePanel();
  const sPanel = statsPanel();
  if (oPanel) outline = createOutline(editor, oPanel, scroller, { onCollapseChange: persistOutlineCollapse, layout: getRenderWindow });
  if (sPanel) stats = createStats(editor, sPanel, () => deps.getReadingWpm?.());
  if (document.getElementById('presentation')) {
    presentation = createPresentation(editor, () => deps.getSlideSeparator?.());
  }
  scroller.addEventListener('scroll', () => outline?.scheduleActive(), { passive: true });
  document.getElementById('reading-exit')?.addEventListener('click', exitReadingMode);
  exposeViews({ toggleOutline, toggleStats, toggleReadingMode, exitReadingMode, openPresentation, presentation, outline });
}
