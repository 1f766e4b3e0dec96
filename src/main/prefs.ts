// Preferences (mirror, dialog, live application, autosave), window geometry and quitting.
import {
  invoke,
  windowClose,
  windowInnerSize,
  windowIsMinimized,
  windowOuterPosition,
  windowSetPosition,
  windowSetSize,
} from '../shell';
import { showDialog } from './dialog-focus';
import { setLiveOptions } from './editor';
import { refreshPanels } from './panel-hooks';
import { appConfig, formFromPrefs, prefsFromForm, prefsPayload, type PrefsForm } from './prefs-config';
import { askBeforeDiscarding, quitQuestionOpen, underQuestion } from './discard-questions';
import { activeTabObj, getEditor, hasUnsavedTabs, saveFile, state } from './workspace';
import { QUIT_CONFIRM_TEXT } from './workspace-text';

export { appConfig };

export const GEOMETRY_DELAY_MS = 500;

let autosaveTimer: ReturnType<typeof setInterval> | null = null;
let geometryTimer: ReturnType<typeof setTimeout> | null = null;

// setInterval takes a signed 32-bit delay; anything longer would fire at once, so it is capped.
const MAX_TIMER_MS = 2 ** 31 - 1;

export function applyConfig(): void {
  document.documentElement.style.setProperty('--editor-width', `${appConfig.editor_width}px`);
  try {
    setLiveOptions(getEditor(), {
      dateFormat: appConfig.date_format,
      datetimeFormat: appConfig.datetime_format,
      autoClosePairs: appConfig.auto_close_pairs,
    });
  } catch (error) {
    console.error('applyConfig:', error);
  }
  restartAutosave();
  refreshPanels();
}

export function restartAutosave(): void {
  if (autosaveTimer !== null) clearInterval(autosaveTimer);
  autosaveTimer = null;
  const seconds = appConfig.autosave_interval_s;
  if (!(seconds > 0)) return;
  autosaveTimer = setInterval(autosaveTick, Math.min(seconds * 1000, MAX_TIMER_MS));
}

let autosaving = false;

// A tick saves the active document when it is modified and has a path, but not while a question
// may discard it, nor while the previous autosave is still waiting for the host.
function autosaveTick(): void {
  if (!state.dirty || !state.currentPath || autosaving || underQuestion(activeTabObj())) return;
  autosaving = true;
  void saveFile(true).finally(() => {
    autosaving = false;
  });
}

// ---- preferences dialog ----

function field<T extends HTMLElement = HTMLInputElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function modal(): HTMLElement | null {
  return document.getElementById('prefs-modal');
}

function readForm(): PrefsForm {
  const value = (id: string) => field<HTMLInputElement | HTMLSelectElement>(id)?.value ?? '';
  const checked = (id: string) => Boolean(field(id)?.checked);
  return {
    editorWidth: value('pref-editor-width'),
    autosave: value('pref-autosave'),
    wpm: value('pref-wpm'),
    separator: value('pref-separator'),
    dateFormat: value('pref-date-format'),
    datetimeFormat: value('pref-datetime-format'),
    autoClose: checked('pref-autoclose'),
    pdfAuthor: value('pref-pdf-author'),
    htmlInline: checked('pref-html-inline'),
    htmlCss: value('pref-html-css'),
  };
}

function fillForm(form: PrefsForm): void {
  const set = (id: string, v: string) => {
    const el = field<HTMLInputElement | HTMLSelectElement>(id);
    if (el) el.value = v;
  };
  const check = (id: string, v: boolean) => {
    const el = field(id);
    if (el) el.checked = v;
  };
  set('pref-editor-width', form.editorWidth);
  set('pref-autosave', form.autosave);
  set('pref-wpm', form.wpm);
  set('pref-separator', form.separator);
  set('pref-date-format', form.dateFormat);
  set('pref-datetime-format', form.datetimeFormat);
  check('pref-autoclose', form.autoClose);
  set('pref-pdf-author', form.pdfAuthor);
  check('pref-html-inline', form.htmlInline);
  set('pref-html-css', form.htmlCss);
}

export function openPrefs(): void {
  fillForm(formFromPrefs(appConfig));
  const el = modal();
  // The first field takes the focus, so Escape closes at once and keys stay out of the document.
  if (el) showDialog(el);
}

function hidePrefs(): void {
  const el = modal();
  if (el) el.hidden = true;
  try {
    getEditor().commands.focus();
  } catch {
    // no editor yet: nothing to focus
  }
}

export function closePrefs(): void {
  hidePrefs();
}

export async function savePrefs(): Promise<void> {
  Object.assign(appConfig, prefsFromForm(readForm()));
  applyConfig();
  try {
    await invoke('set_prefs', { prefs: prefsPayload(appConfig) });
  } catch (error) {
    console.error('set_prefs:', error);
  }
  hidePrefs();
}

const wiredModals = new WeakSet<HTMLElement>();

/** The dialog's own handlers; calling it again adds none. */
export function initPrefsDialog(): void {
  const el = modal();
  if (!el || wiredModals.has(el)) return;
  wiredModals.add(el);
  field('prefs-ok')?.addEventListener('click', () => void savePrefs());
  field('prefs-cancel')?.addEventListener('click', closePrefs);
  el.addEventListener('mousedown', (e) => {
    if (e.target === el) closePrefs();
  });
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      closePrefs();
    }
  });
}

// ---- window geometry ----

export function scheduleSaveGeometry(): void {
  if (geometryTimer !== null) clearTimeout(geometryTimer);
  geometryTimer = setTimeout(() => {
    geometryTimer = null;
    void saveGeometry();
  }, GEOMETRY_DELAY_MS);
}

export async function saveGeometry(): Promise<void> {
  try {
    if (await windowIsMinimized()) return;
    const size = await windowInnerSize();
    const pos = await windowOuterPosition();
    if (!size.width || !size.height) return;
    await invoke('set_window_geometry', { w: size.width, h: size.height, x: pos.x, y: pos.y });
  } catch (error) {
    console.error('set_window_geometry:', error);
  }
}

export interface StoredGeometry {
  window_w?: number | null;
  window_h?: number | null;
  window_x?: number | null;
  window_y?: number | null;
}

export async function restoreGeometry(config: StoredGeometry | null | undefined): Promise<void> {
  if (!config || !config.window_w || !config.window_h) return;
  try {
    await windowSetSize({ width: config.window_w, height: config.window_h });
    await windowSetPosition({ x: config.window_x ?? 0, y: config.window_y ?? 0 });
  } catch (error) {
    console.error('restore window geometry:', error);
  }
}

// ---- quitting ----

export async function quitApp(): Promise<void> {
  // The window's close button may be pressed again while the question waits.
  if (quitQuestionOpen()) return;
  if (hasUnsavedTabs() && !(await askBeforeDiscarding(QUIT_CONFIRM_TEXT, 'every tab'))) return;
  try {
    await windowClose();
  } catch {
    // the window stays open
  }
}
