// The tabbed workspace over the page's one editor: tabs, open, save, exports, drops, session
// and the status bar. Only the active tab lives in the editor; the others keep the editor state
// they had (with their undo history), written out as Markdown only when something asks for it.
import type { Editor } from '@tiptap/core';
import { FILE_DROP, invoke, listen, saveDialog, type FileDropPayload, type PhysicalPosition } from '../shell';
import { displayName, pickToOpen, pickToSave, readFile, writeFile } from '../platform';
import { formatDate } from '../util/datetime';
import type { EditorState } from '@tiptap/pm/state';
import type { Node as PmNode } from '@tiptap/pm/model';
import { characterCount } from '../stats';
import { appendMarkdown, loadMarkdown, markdownOfState, markdownReader, partEnd, readsInParts, restoreState } from './editor';
import { afterPaint, whenIdle, type IdleTime } from '../util/idle';
import { inputPending, sliceLength, workRate } from '../util/idle-slices';
import { frameTask } from '../util/frame-task';
import type { MarkdownStorage } from './markdown-dialect';
import { LARGE_DOCUMENT_BLOCKS } from '../util/large-doc';
import { applyOutlineForCurrent, persistOutlineCollapse, refreshPanels } from './panel-hooks';
import { alertFailure } from './commands-errors';
import { askBeforeDiscarding } from './discard-questions';
import { appConfig } from './prefs-config';
import { firstFailure, savedWell } from './save-failures';
import { revealActiveTab } from './tabbar-scroll';
import { isSearchOpen, updateSearchCount } from './search-bar';
import { createRenderWindow, type RenderWindow } from './render-window';
import { warmTextLayout } from './warm-text-layout';
import { warmReader } from './warm-reader';
import { keptDrawings, type KeptDrawings } from './kept-drawings';
import { restoreViewPlace, viewPlace, type ViewPlace } from './view-place';
import {
  IMG_EXTS,
  MD_EXTS,
  UNTITLED,
  activeAfterClose,
  closeConfirmText,
  defaultExportPath,
  docTitle,
  extOf,
  fileNameFromTitle,
  moveEntry,
  nextIndex,
  recentChoice,
  recentsPrompt,
  statusPathText,
  tabTitle,
  tabbarSignature,
  type TabRecord,
} from './workspace-text';

export { docTitle, tabTitle, defaultExportPath, extOf, MD_EXTS, IMG_EXTS, type TabRecord };

/** The active tab's path and modified mark; with the editor, the live truth about that tab. */
export const state = {
  currentPath: null as string | null,
  dirty: false,
  readOnlySource: false,
};

export const tabs: TabRecord[] = [];
export let activeIdx = -1;
export const closedStack: string[] = [];

let editor: Editor | null = null;
let renderWindow: RenderWindow | null = null;
let drawings: KeptDrawings | null = null;
let lastSignature = '';
let dragIdx = -1;
// Counts the editor's changes, so a save that overlaps typing knows its text went stale.
let changeGeneration = 0;

export function getActiveIdx(): number {
  return activeIdx;
}

function ed(): Editor {
  if (!editor) throw new Error('workspace used before initWorkspace');
  return editor;
}

function scroller(): HTMLElement | null {
  return document.getElementById('editor');
}

// The scroll offset is applied once the loaded document has been laid out.
function nextFrame(fn: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(fn);
  else setTimeout(fn, 0);
}

function alertError(prefix: string, error: unknown): void {
  alertFailure(prefix + errorText(error));
}

export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function activeTabObj(): TabRecord | undefined {
  return tabs[activeIdx];
}

/** A tab's modified state: the active one is told by `state`, the others by their records. */
export function isTabDirty(i: number): boolean {
  return i === activeIdx ? state.dirty : Boolean(tabs[i]?.dirty);
}

export function hasUnsavedTabs(): boolean {
  return tabs.some((_, i) => isTabDirty(i));
}

// ---- Markdown, written when asked for ----

// One writing per document: saving, autosave, an export and a title then share it.
const written = new WeakMap<PmNode, string>();

function markdownOf(editorState: EditorState): string {
  let text = written.get(editorState.doc);
  if (text === undefined) {
    text = markdownOfState(ed(), editorState);
    written.set(editorState.doc, text);
  }
  return text;
}

/** The active document as Markdown. */
export function activeMarkdown(): string {
  finishLoading();
  return markdownOf(ed().state);
}

// A document just read is written group by group while the page is idle, in slices that give
// way to input, so that its first save or autosave finds most of its text written; a save
// asked for meanwhile writes the groups still missing itself. Each slice writes the groups of the
// document as it then stands, kept with their blocks: none can be taken for a later document
// unless its blocks are there unchanged. A slice ends before a group that would take it past
// its length (judged by the time per size of the groups written before), not after it.
const WRITE_AHEAD_WAIT_MS = 2000;
// In milliseconds per document position, a first guess.
const groupWriting = workRate(0.01);
let writingAhead = false;

function writeAheadWhenIdle(): void {
  if (writingAhead) return;
  writingAhead = true;
  whenIdle(writeAheadSlice, WRITE_AHEAD_WAIT_MS);
}

function writeAheadSlice(deadline?: IdleTime): void {
  writingAhead = false;
  // The rest of a long text is still being read: its groups are written once it is all in.
  if (isLoading()) {
    writeAheadWhenIdle();
    return;
  }
  const end = performance.now() + sliceLength(deadline);
  // The group asked about last, and when: the next question tells the time it took.
  let asked = 0;
  let askedAt = 0;
  const more = (size: number): boolean => {
    const now = performance.now();
    if (asked) groupWriting.learn(asked, now - askedAt);
    // The first group of a slice is always written, so that the writing moves on.
    const fits = !asked || (now + groupWriting.cost(size) <= end && !inputPending());
    asked = size;
    askedAt = now;
    return fits;
  };
  const storage = ed().storage.markdown as MarkdownStorage;
  if (!storage.writeAhead(ed().state.doc, more)) writeAheadWhenIdle();
}

// The state of each tab put in the background; its record's `markdown` is then written from
// that state on first reading, and a text assigned to it replaces the state.
const held = new WeakMap<TabRecord, EditorState>();

function holdState(tab: TabRecord, editorState: EditorState): void {
  held.set(tab, editorState);
  let text: string | undefined;
  Object.defineProperty(tab, 'markdown', {
    configurable: true,
    enumerable: true,
    get: () => (text ??= markdownOf(editorState)),
    set: (value: string) => {
      held.delete(tab);
      Object.defineProperty(tab, 'markdown', { configurable: true, enumerable: true, writable: true, value });
    },
  });
}

// ---- reading a long text in parts ----

// A long text shows its first screens at once; the rest follows in parts read back to back,
// with a painted frame between two and "Chargement…" in the status bar. Each part is sized to
// take about PART_MS by the time the one before it took, so that the window answers between two
// parts on a slow machine and a fast one reads few of them: each part costs a frame and a walk
// of the editor over every block already there, so fewer, longer parts make the whole document
// come sooner. A part that would leave less than half a part after it takes that rest too.
// Whatever needs the whole document (a save, an export, a switch away) reads the rest at once first.
const PROGRESSIVE_MIN = 64 * 1024;
const FIRST_PART = 4 * 1024;
const SECOND_PART = 32 * 1024;
// The second part is cut, by the first part's blocks per character, to reach the size from which
// only the blocks near the view are drawn: the blocks it brings are then never laid out. A rest
// within its largest size is the second part whole: one frame and one walk of the editor fewer.
const CROSSING_PART_MAX = 192 * 1024;
const PART_MS = 140;
const PART_MIN = 32 * 1024;
const PART_MAX = 512 * 1024;

interface Loading {
  text: string;
  /** Where the rest to read starts: the end of the last part read. */
  at: number;
  /** The size of the next part. */
  size: number;
}
let loading: Loading | null = null;

export function isLoading(): boolean {
  return loading !== null;
}

// Reads the text from where the rest starts up to `until`: a part that fails to go in stays to read.
function appendRest(until: number): void {
  if (!loading) return;
  const { text, at } = loading;
  // Only a text that reads in parts is loaded in parts.
  appendMarkdown(ed(), text.slice(at, until), true);
  if (until >= text.length) loading = null;
  else loading.at = until;
}

/** Reads the parts still pending, so that the editor holds the whole document. */
export function finishLoading(): void {
  if (!loading) return;
  appendRest(loading.text.length);
  renderWindow?.sync();
  updateStatus();
}

// From the size and time of the part just read. A part costs more the longer the document
// grows (the editor goes over the blocks already there), so the size follows the last part, and
// changes by at most half or double at each step.
function nextPartSize(read: number, took: number): number {
  const scale = Math.min(2, Math.max(0.5, PART_MS / Math.max(took, 1)));
  return Math.round(Math.min(PART_MAX, Math.max(PART_MIN, read * scale)));
}

// Where the next part ends: at a cut at least its size further on, or at the text's end when
// what would be left after it is less than half a part.
function nextPartEnd(current: Loading): number {
  const { text, at, size } = current;
  const end = partEnd(text, at, size, markdownReader(ed()));
  return text.length - end < size / 2 ? text.length : end;
}

function continueLoading(current: Loading): void {
  afterPaint(() => {
    if (loading !== current) return;
    const t0 = performance.now();
    const from = current.at;
    appendRest(nextPartEnd(current));
    renderWindow?.sync();
    updateStatus();
    if (loading !== current) return;
    const took = performance.now() - t0;
    current.size = nextPartSize(current.at - from, took);
    continueLoading(current);
  });
}

function loadText(markdown: string): void {
  loading = null;
  const end = markdown.length >= PROGRESSIVE_MIN && readsInParts(markdown) ? partEnd(markdown, 0, FIRST_PART, markdownReader(ed())) : markdown.length;
  loadMarkdown(ed(), end < markdown.length ? markdown.slice(0, end) : markdown);
  if (end >= markdown.length) return;
  // The characters of the first part are summed now: each part then carries the sum over, and
  // the count shown at the end costs nothing.
  characterCount(ed().state.doc);
  const blocks = ed().state.doc.childCount;
  const crossing = blocks < LARGE_DOCUMENT_BLOCKS ? ((LARGE_DOCUMENT_BLOCKS - blocks) * 1.2 * end) / Math.max(1, blocks) : 0;
  const rest = markdown.length - end;
  const size = rest <= CROSSING_PART_MAX ? rest : Math.round(Math.min(CROSSING_PART_MAX, Math.max(SECOND_PART, crossing)));
  loading = { text: markdown, at: end, size };
  // The first part is painted before the next one is read.
  continueLoading(loading);
}

// ---- capture and load ----

// Where each tab in the background left its view, by the block at its top.
const places = new WeakMap<TabRecord, ViewPlace>();

export function captureActive(): void {
  const tab = activeTabObj();
  if (!tab) return;
  finishLoading();
  holdState(tab, ed().state);
  tab.path = state.currentPath;
  tab.dirty = state.dirty;
  const area = scroller();
  tab.scrollTop = area?.scrollTop ?? 0;
  if (area) places.set(tab, viewPlace(ed().view, area));
  drawings?.leaving(tab);
}

export function loadActive(): void {
  const tab = activeTabObj();
  if (!tab) return;
  state.currentPath = tab.path;
  state.dirty = tab.dirty;
  const saved = held.get(tab);
  loading = null;
  if (saved) {
    drawings?.bringBack(tab, saved.doc);
    restoreState(ed(), saved);
  } else {
    drawings?.setAside(tab);
    loadText(tab.markdown ?? '');
  }
  // A document written ahead before (a tab brought back) is found written at once: the writer
  // keeps how far it went through each document.
  writeAheadWhenIdle();
  renderWindow?.refresh();
  // The tab bar first: the status update then finds it drawn and does not draw it again.
  renderTabbar();
  updateStatus();
  // The search goes on in the document put in: its count is that document's.
  if (isSearchOpen()) updateSearchCount();
  applyOutlineForCurrent();
  showPlace(tab, !!saved);
}

// The view of the tab put in. A state put back still has the blocks it drew: its view is set at
// once, after everything else on the page has changed, so that the page is laid out once before
// the next frame paints. A text just read is scrolled once laid out.
function showPlace(tab: TabRecord, restored: boolean): void {
  const place = restored ? places.get(tab) : undefined;
  const area = scroller();
  if (place && area) {
    restoreViewPlace(ed().view, area, place);
    return;
  }
  const offset = tab.scrollTop || 0;
  nextFrame(() => {
    const area = scroller();
    if (area) area.scrollTop = offset;
  });
}

// ---- tabs ----

export function newTab(path: string | null = null, markdown = '', activate = true): number {
  captureActive();
  tabs.push({ path, markdown, dirty: false, scrollTop: 0 });
  const idx = tabs.length - 1;
  if (activate) {
    activeIdx = idx;
    loadActive();
  } else {
    renderTabbar();
  }
  return idx;
}

/** The menu's New document. */
export function newDocument(): void {
  newTab();
  saveSession();
}

/**
 * Start-up's first untitled tab when text was typed before any tab existed: the editor's
 * document becomes the tab as it stands, instead of being replaced by an empty one.
 */
export function adoptEditorAsTab(): number {
  tabs.push({ path: null, markdown: '', dirty: state.dirty, scrollTop: 0 });
  activeIdx = tabs.length - 1;
  state.currentPath = null;
  updateStatus();
  renderTabbar();
  applyOutlineForCurrent();
  return activeIdx;
}

export function activateTab(i: number): void {
  if (i < 0 || i >= tabs.length || i === activeIdx) return;
  captureActive();
  activeIdx = i;
  loadActive();
}

export function nextTab(step: number): void {
  if (tabs.length < 2) return;
  activateTab(nextIndex(activeIdx, step, tabs.length));
}

export async function closeTab(i: number): Promise<void> {
  const tab = tabs[i];
  if (!tab) return;
  if (isTabDirty(i) && !(await askBeforeDiscarding(closeConfirmText(tabTitle(tab)), tab))) return;
  // The question let other events run: find the tab again, it may have moved.
  const at = tabs.indexOf(tab);
  if (at < 0) return;
  if (tab.path) closedStack.push(tab.path);
  const wasActive = at === activeIdx;
  tabs.splice(at, 1);
  drawings?.drop(tab);
  const next = activeAfterClose(at, activeIdx, tabs.length);
  if (tabs.length === 0) {
    activeIdx = -1;
    newTab();
  } else if (wasActive) {
    activeIdx = next;
    loadActive();
  } else {
    activeIdx = next;
    renderTabbar();
  }
  saveSession();
}

export async function reopenClosed(): Promise<void> {
  const path = closedStack.pop();
  if (path !== undefined) await openPath(path);
}

export function moveTab(from: number, to: number): void {
  if (from === to || !tabs[from] || !tabs[to]) return;
  captureActive();
  activeIdx = moveEntry(tabs, from, to, activeIdx);
  renderTabbar();
  saveSession();
}

// ---- tab bar ----

export function renderTabbar(): void {
  const bar = document.getElementById('tabbar');
  const active = activeTabObj();
  if (active) active.dirty = state.dirty;
  if (bar) {
    bar.replaceChildren(...tabs.map((tab, i) => tabElement(tab, i)));
    revealActiveTab(bar, active);
  }
  lastSignature = tabbarSignature(tabs, activeIdx);
}

export function syncTabbar(): void {
  const active = activeTabObj();
  if (active) active.dirty = state.dirty;
  if (tabbarSignature(tabs, activeIdx) !== lastSignature) renderTabbar();
}

function tabElement(tab: TabRecord, i: number): HTMLElement {
  const el = document.createElement('div');
  el.className = i === activeIdx ? 'tab active' : 'tab';
  el.draggable = true;
  if (isTabDirty(i)) {
    const dot = document.createElement('span');
    dot.className = 'tab-dot';
    dot.textContent = '●';
    el.appendChild(dot);
  }
  const label = document.createElement('span');
  label.className = 'tab-label';
  label.textContent = tabTitle(tab);
  label.title = tab.path ?? UNTITLED;
  el.appendChild(label);
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'tab-close';
  close.textContent = '✕';
  close.title = 'Fermer (Ctrl+W)';
  close.addEventListener('click', (e) => {
    e.stopPropagation();
    void closeTab(tabs.indexOf(tab));
  });
  el.appendChild(close);

  el.addEventListener('click', () => activateTab(tabs.indexOf(tab)));
  el.addEventListener('auxclick', (e) => {
    if (e.button !== 1) return;
    e.preventDefault();
    void closeTab(tabs.indexOf(tab));
  });
  el.addEventListener('dragstart', (e) => {
    dragIdx = tabs.indexOf(tab);
    if (e.dataTransfer) {
      e.dataTransfer.effectAllowed = 'move';
      // A type of our own: as plain text, a tab released over the editor would insert its index.
      e.dataTransfer.setData('application/x-pennaro-tab', String(dragIdx));
    }
  });
  el.addEventListener('dragover', (e) => {
    if (dragIdx < 0) return;
    e.preventDefault();
    el.classList.add('drop-target');
  });
  el.addEventListener('dragleave', () => el.classList.remove('drop-target'));
  el.addEventListener('drop', (e) => {
    e.preventDefault();
    el.classList.remove('drop-target');
    const to = tabs.indexOf(tab);
    if (dragIdx >= 0 && dragIdx !== to) moveTab(dragIdx, to);
    dragIdx = -1;
  });
  el.addEventListener('dragend', () => {
    dragIdx = -1;
  });
  return el;
}

// ---- status bar ----

// Typing asks for the status bar and panels once per frame, before it paints: a change writes
// nothing there in the key's own task, so nothing read from the layout afterwards in that task
// lays them out, and a run of changes in one frame writes them once.
const statusAfterChanges = frameTask(() => updateStatus());

export function updateStatus(): void {
  statusAfterChanges.cancel();
  const pathEl = document.getElementById('path');
  // The captured Markdown names the document only when its path has no file name: reading it
  // otherwise would write out a tab in the background for nothing.
  const named = state.currentPath === null || !!displayName(state.currentPath);
  const markdown = named ? '' : activeTabObj()?.markdown ?? '';
  if (pathEl) pathEl.textContent = statusPathText(state.currentPath, state.dirty, markdown);
  const counter = document.getElementById('counter');
  if (counter) counter.textContent = isLoading() ? 'Chargement…' : `${characterCount(ed().state.doc)} caractères`;
  refreshPanels();
  syncTabbar();
}


// ---- open ----

// Files being opened: read from disk, or put into the editor.
let opening = 0;

/** Whether a document is being opened: its file read, or its parts read into the editor. */
export const isOpening = (): boolean => opening > 0 || isLoading();

export async function openPath(path: string): Promise<void> {
  const existing = tabs.findIndex((t) => t.path === path);
  if (existing >= 0) {
    activateTab(existing);
    return;
  }
  opening++;
  try {
    const text = await readFile(path);
    const active = activeTabObj();
    if (active && active.path === null && !state.dirty && state.currentPath === null && ed().state.doc.textContent.trim() === '') {
      loadText(text);
      writeAheadWhenIdle();
      renderWindow?.refresh();
      state.currentPath = path;
      state.dirty = false;
      active.path = path;
      active.markdown = text;
      updateStatus();
      applyOutlineForCurrent();
    } else {
      newTab(path, text, true);
    }
    state.readOnlySource = false;
    await invoke('push_recent', { path });
    saveSession();
  } catch (error) {
    alertError("Erreur d'ouverture : ", error);
  } finally {
    opening--;
  }
}

export async function openFileDialog(): Promise<void> {
  const path = await pickToOpen();
  if (path) await openPath(path);
}

// ---- save ----

/**
 * After a write of `content` for `tab`, clears the modified mark unless the document changed
 * meanwhile: typing during the write, or a switch away and back, must not be marked saved.
 */
function markSaved(tab: TabRecord | undefined, content: string, generation: number): void {
  if (tab && tab === activeTabObj()) {
    if (generation === changeGeneration) state.dirty = false;
  } else if (tab && tab.markdown === content) {
    tab.dirty = false;
  }
}

/** Saves the active document; `auto` (the autosave timer) reports a failing save only once. */
export async function saveFile(auto = false): Promise<void> {
  if (!state.currentPath) {
    await saveFileAs();
    return;
  }
  const path = state.currentPath;
  const tab = activeTabObj();
  const generation = changeGeneration;
  const content = activeMarkdown();
  try {
    await writeFile(path, content);
    markSaved(tab, content, generation);
    savedWell(tab);
    await invoke('push_recent', { path });
    updateStatus();
  } catch (error) {
    if (firstFailure(tab) || !auto) alertError("Erreur d'enregistrement : ", error);
    else console.error('autosave:', error);
  }
}

// An untitled document is offered its live first-level title, so a fresh tab gets one too.
function suggestedSaveName(): string {
  const name = displayName(state.currentPath);
  if (name) return name;
  const title = docTitle(activeMarkdown());
  return title ? `${fileNameFromTitle(title)}.md` : 'document.md';
}

export async function saveFileAs(): Promise<void> {
  const tab = activeTabObj();
  try {
    const path = await pickToSave(suggestedSaveName());
    if (!path) return;
    const generation = changeGeneration;
    const content = activeMarkdown();
    await writeFile(path, content);
    if (tab) tab.path = path;
    if (tab === activeTabObj()) state.currentPath = path;
    markSaved(tab, content, generation);
    savedWell(tab);
    await invoke('push_recent', { path });
    updateStatus();
    renderTabbar();
    persistOutlineCollapse();
    saveSession();
  } catch (error) {
    alertError('Erreur : ', error);
  }
}

// ---- recent files ----

export async function showRecents(): Promise<void> {
  let recents: string[];
  try {
    recents = (await invoke<string[]>('get_recents')) ?? [];
  } catch {
    return;
  }
  if (recents.length === 0) {
    window.alert('Aucun fichier récent.');
    return;
  }
  const choice = recentChoice(window.prompt(recentsPrompt(recents)), recents.length);
  if (choice >= 0) await openPath(recents[choice]);
}

// ---- exports ----

async function pickExportPath(name: string, extensions: string[], ext: string): Promise<string | null> {
  const reply = await saveDialog({ filters: [{ name, extensions }], defaultPath: defaultExportPath(state.currentPath, ext) });
  return typeof reply === 'string' && reply !== '' ? reply : null;
}

export async function exportHtml(): Promise<void> {
  try {
    const path = await pickExportPath('HTML', ['html', 'htm'], 'html');
    if (!path) return;
    await invoke('export_html', {
      path,
      markdown: activeMarkdown(),
      current: state.currentPath,
      inlineImages: appConfig.html_inline_images,
      cssPath: appConfig.html_css_path || null,
    });
  } catch (error) {
    alertError('Erreur export HTML : ', error);
  }
}

export async function exportPdf(): Promise<void> {
  try {
    const path = await pickExportPath('PDF', ['pdf'], 'pdf');
    if (!path) return;
    await invoke('export_pdf', {
      path,
      markdown: activeMarkdown(),
      current: state.currentPath,
      author: appConfig.pdf_author ?? '',
      date: formatDate(appConfig.date_format),
    });
  } catch (error) {
    alertError('Erreur export PDF : ', error);
  }
}

// ---- file drops ----

export function posFromDrop(point: PhysicalPosition | null | undefined): number | null {
  if (!point) return null;
  try {
    const ratio = window.devicePixelRatio || 1;
    const left = point.x / ratio;
    const top = point.y / ratio;
    const view = ed().view;
    const hit = document.elementFromPoint(left, top);
    if (!hit || !view.dom.contains(hit)) return null;
    return view.posAtCoords({ left, top })?.pos ?? null;
  } catch {
    return null;
  }
}

export async function handleDroppedFiles(paths: string[], pos: number | null): Promise<void> {
  let at = pos;
  for (const path of paths) {
    const ext = extOf(path);
    if (MD_EXTS.includes(ext)) {
      await openPath(path);
      // The drop point belonged to the document shown when the drop arrived; once a dropped
      // file may have put another one in the editor, later images go to the caret.
      at = null;
    } else if (IMG_EXTS.includes(ext)) {
      const image = { type: 'image', attrs: { src: path.replace(/\\/g, '/') } };
      if (at !== null && at > ed().state.doc.content.size) at = null;
      if (at !== null) {
        // The caret stays where it was, so the next image goes there and does not replace this one.
        ed().chain().focus().insertContentAt(at, image, { updateSelection: false }).run();
        at = null;
      } else {
        ed().chain().focus().insertContent(image).run();
      }
    }
  }
}

async function watchDrops(): Promise<void> {
  try {
    await listen<FileDropPayload>(FILE_DROP, (event) => {
      const { paths, position } = event.payload ?? { paths: [], position: undefined };
      void handleDroppedFiles(paths ?? [], posFromDrop(position));
    });
  } catch (error) {
    console.error('onDragDropEvent:', error);
  }
}

// ---- session ----

export function saveSession(): void {
  const paths = tabs.map((t) => t.path).filter((p): p is string => !!p);
  invoke('set_session', { paths }).catch((error) => console.error('set_session:', error));
}

// ---- set-up ----

// The fonts are made ready for the first document opened from the page's first idle moment
// after start-up, or from this long after it at the latest; a document being opened goes first.
const WARM_UP_WAIT_MS = 1000;

/** Binds the workspace to the page's editor: every change marks the document modified. */
export function initWorkspace(instance: Editor): void {
  editor = instance;
  drawings = keptDrawings(instance.view);
  const area = scroller();
  if (area) {
    renderWindow = createRenderWindow(instance, area);
    whenIdle(() => warmTextLayout(instance, area, isOpening), WARM_UP_WAIT_MS);
    whenIdle(() => warmReader(instance, isOpening), WARM_UP_WAIT_MS);
  }
  void watchDrops();
}

/** The editor's update notification, wired by the composition root. */
export function onDocumentChanged(): void {
  changeGeneration++;
  state.dirty = true;
  renderWindow?.sync();
  statusAfterChanges.schedule();
}

/** The drawing of large documents, once the workspace is bound. */
export function getRenderWindow(): RenderWindow | null {
  return renderWindow;
}

export function getEditor(): Editor {
  return ed();
}
