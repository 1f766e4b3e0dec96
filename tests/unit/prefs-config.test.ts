import { describe, expect, it } from 'vitest';
import {
  defaultAppConfig,
  formFromPrefs,
  mergeStoredPrefs,
  prefsFromForm,
  prefsPayload,
  PREF_KEYS,
} from '../../src/main/prefs-config';

const baseForm = () => formFromPrefs(defaultAppConfig());

describe('reading the preference form', () => {
  it.each([
    ['editorWidth', '300', 'editor_width', 820],
    ['editorWidth', '5000', 'editor_width', 5000],
    ['editorWidth', '850.9', 'editor_width', 850],
    ['editorWidth', '1e3', 'editor_width', 820], // reads as 1, below the minimum
    ['editorWidth', '', 'editor_width', 820],
    ['autosave', '-5', 'autosave_interval_s', 30],
    ['autosave', '0', 'autosave_interval_s', 0],
    ['wpm', '49', 'reading_wpm', 200],
    ['wpm', '50', 'reading_wpm', 50],
    ['dateFormat', '', 'date_format', 'YYYY-MM-DD'],
    ['datetimeFormat', '', 'datetime_format', 'YYYY-MM-DD HH:mm:ss'],
    ['dateFormat', 'DD/MM', 'date_format', 'DD/MM'],
    ['htmlCss', '  /x/style.css \t', 'html_css_path', '/x/style.css'],
    ['pdfAuthor', ' Ada ', 'pdf_author', ' Ada '],
  ] as const)('%s = %j gives %s = %j', (fieldName, value, key, expected) => {
    const form = { ...baseForm(), [fieldName]: value };
    expect(prefsFromForm(form)[key]).toBe(expected);
  });

  it('check boxes and the separator choice are taken as they are', () => {
    const config = prefsFromForm({ ...baseForm(), autoClose: false, htmlInline: false, separator: 'h1' });
    expect([config.auto_close_pairs, config.html_inline_images, config.slide_separator]).toEqual([false, false, 'h1']);
  });
});

describe('stored preferences', () => {
  it('are sent in the configuration order, an empty stylesheet as null', () => {
    const payload = prefsPayload(defaultAppConfig());
    expect(Object.keys(payload)).toEqual([...PREF_KEYS]);
    expect(payload.html_css_path).toBeNull();
    expect(prefsPayload({ ...defaultAppConfig(), html_css_path: '/s.css' }).html_css_path).toBe('/s.css');
  });

  it('null or missing values of the reply leave the defaults', () => {
    const config = defaultAppConfig();
    mergeStoredPrefs(config, { editor_width: 900, html_css_path: null, theme: 'sombre', window_w: 3 });
    expect(config).toEqual({ ...defaultAppConfig(), editor_width: 900 });
  });
});
