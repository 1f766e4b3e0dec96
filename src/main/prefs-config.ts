// The page's mirror of the user's preferences, and the rules that read the preference form.
import { leadingInt } from './workspace-text';

export interface AppConfig {
  editor_width: number;
  autosave_interval_s: number;
  slide_separator: string;
  reading_wpm: number;
  date_format: string;
  datetime_format: string;
  auto_close_pairs: boolean;
  pdf_author: string;
  html_inline_images: boolean;
  html_css_path: string; // empty: none
}

export const PREF_KEYS = [
  'editor_width',
  'autosave_interval_s',
  'slide_separator',
  'reading_wpm',
  'date_format',
  'datetime_format',
  'auto_close_pairs',
  'pdf_author',
  'html_inline_images',
  'html_css_path',
] as const satisfies readonly (keyof AppConfig)[];

export const DEFAULT_DATE_FORMAT = 'YYYY-MM-DD';
export const DEFAULT_DATETIME_FORMAT = 'YYYY-MM-DD HH:mm:ss';

export function defaultAppConfig(): AppConfig {
  return {
    editor_width: 820,
    autosave_interval_s: 30,
    slide_separator: 'hr',
    reading_wpm: 200,
    date_format: DEFAULT_DATE_FORMAT,
    datetime_format: DEFAULT_DATETIME_FORMAT,
    auto_close_pairs: true,
    pdf_author: '',
    html_inline_images: true,
    html_css_path: '',
  };
}

/** One object for the page's lifetime: readers keep a reference to it. */
export const appConfig: AppConfig = defaultAppConfig();

/** Copies the stored preferences over the mirror; null or missing values leave it alone. */
export function mergeStoredPrefs(target: AppConfig, stored: Record<string, unknown>): void {
  for (const key of PREF_KEYS) {
    const value = stored[key];
    if (value !== null && value !== undefined) (target as unknown as Record<string, unknown>)[key] = value;
  }
}

/** A number field read as a decimal integer; no number, or one below the minimum, gives the fallback. */
export function intField(value: string, min: number, fallback: number): number {
  const n = leadingInt(value);
  return Number.isNaN(n) || n < min ? fallback : n;
}

/** The values of the preference form, as the form's elements give them. */
export interface PrefsForm {
  editorWidth: string;
  autosave: string;
  wpm: string;
  separator: string;
  dateFormat: string;
  datetimeFormat: string;
  autoClose: boolean;
  pdfAuthor: string;
  htmlInline: boolean;
  htmlCss: string;
}

export function prefsFromForm(form: PrefsForm): AppConfig {
  return {
    editor_width: intField(form.editorWidth, 400, 820),
    autosave_interval_s: intField(form.autosave, 0, 30),
    slide_separator: form.separator,
    reading_wpm: intField(form.wpm, 50, 200),
    date_format: form.dateFormat || DEFAULT_DATE_FORMAT,
    datetime_format: form.datetimeFormat || DEFAULT_DATETIME_FORMAT,
    auto_close_pairs: form.autoClose,
    pdf_author: form.pdfAuthor,
    html_inline_images: form.htmlInline,
    html_css_path: form.htmlCss.trim(),
  };
}

export function formFromPrefs(config: AppConfig): PrefsForm {
  return {
    editorWidth: String(config.editor_width),
    autosave: String(config.autosave_interval_s),
    wpm: String(config.reading_wpm),
    separator: config.slide_separator,
    dateFormat: config.date_format,
    datetimeFormat: config.datetime_format,
    autoClose: config.auto_close_pairs,
    pdfAuthor: config.pdf_author,
    htmlInline: config.html_inline_images,
    htmlCss: config.html_css_path,
  };
}

/** The `prefs` object of set_prefs, in the configuration's key order; no stylesheet is null. */
export function prefsPayload(config: AppConfig): Record<string, unknown> {
  const payload: Record<string, unknown> = {};
  for (const key of PREF_KEYS) payload[key] = config[key];
  payload.html_css_path = config.html_css_path === '' ? null : config.html_css_path;
  return payload;
}
