// The page's own behaviour: the colour theme and the About box's version.
// Everything else the page shows is wired by the modules that own it.

import { invoke } from '../shell';
import { version } from '../../package.json';

export const APP_VERSION: string = version;

/** Theme names offered by the choice `theme-select`; each has a body class `theme-<name>`. */
export const THEMES = ['clair', 'sombre', 'zen', 'sepia', 'psy', 'neon'] as const;

const THEME_PREFIX = 'theme-';

function themeSelect(): HTMLSelectElement | null {
  return document.getElementById('theme-select') as HTMLSelectElement | null;
}

/**
 * Switches the body to the theme `name`, keeping its other classes (reading mode).
 * An unknown name still gets its class: it has no colours, so the default ones show.
 * With `persist` the choice is stored by the host; a failure there only means it is not
 * remembered, so it is swallowed.
 */
export async function applyTheme(name: string, persist: boolean): Promise<void> {
  const body = document.body;
  for (const cls of Array.from(body.classList)) {
    if (cls.startsWith(THEME_PREFIX)) body.classList.remove(cls);
  }
  // A stored name with a blank cannot be one class; leaving none shows the default colours.
  if (!/\s/.test(name)) body.classList.add(THEME_PREFIX + name);

  const select = themeSelect();
  if (select) select.value = name; // an unknown name leaves no option selected

  if (persist) {
    try {
      await invoke('set_theme', { theme: name });
    } catch {
      // not stored: the theme stays for this run only
    }
  }
}

/** Writes the program's version into the About box (start-up does this once it has the config). */
export function showAppVersion(text: string = APP_VERSION): void {
  const el = document.getElementById('app-version');
  if (el) el.textContent = text;
}

const wired = new WeakSet<HTMLSelectElement>();

/** Attaches the page's own handlers; calling it again adds no second handler. */
export function initPage(): void {
  const select = themeSelect();
  if (!select || wired.has(select)) return;
  wired.add(select);
  select.addEventListener('change', () => {
    void applyTheme(select.value, true);
  });
}
