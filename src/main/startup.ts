// The page's start-up: stored configuration, window geometry, last session, command-line document.
import { CLOSE_REQUESTED, WINDOW_MOVED, WINDOW_RESIZED, invoke, listen } from '../shell';
import { launchDocument, readFile } from '../platform';
import { applyTheme, showAppVersion } from './page';
import { appConfig, mergeStoredPrefs } from './prefs-config';
import { applyConfig, quitApp, restoreGeometry, scheduleSaveGeometry } from './prefs';
import { activateTab, adoptEditorAsTab, getActiveIdx, newTab, state, openPath, tabs, updateStatus } from './workspace';

async function loadStoredConfig(): Promise<void> {
  try {
    const config = await invoke<Record<string, unknown> | null>('get_config');
    if (!config || typeof config !== 'object') return;
    mergeStoredPrefs(appConfig, config);
    if (typeof config.theme === 'string' && config.theme !== '') await applyTheme(config.theme, false);
    await restoreGeometry(config);
  } catch {
    // defaults stay
  }
}

async function watchGeometry(): Promise<void> {
  for (const name of [WINDOW_RESIZED, WINDOW_MOVED]) {
    try {
      await listen(name, () => scheduleSaveGeometry());
    } catch {
      // the geometry is not stored during this run
    }
  }
}

// The window's close button asks the page, which puts the same question as "Quitter".
async function watchCloseRequests(): Promise<void> {
  try {
    await listen(CLOSE_REQUESTED, () => void quitApp());
  } catch {
    // not subscribed: the close button closes the window at once
  }
}

async function restoreSession(): Promise<void> {
  let paths: unknown;
  try {
    paths = await invoke<string[]>('get_session');
  } catch {
    return;
  }
  if (!Array.isArray(paths)) return;
  for (const path of paths) {
    if (typeof path !== 'string') continue;
    try {
      newTab(path, await readFile(path), false);
    } catch {
      // an unreadable document of the last session is skipped
    }
  }
}

async function openLaunchDocument(): Promise<void> {
  let launch;
  try {
    launch = await launchDocument();
  } catch {
    return;
  }
  if (launch) await openPath(launch.path);
}

let started: Promise<void> | null = null;

/** Runs the start-up sequence once; later calls return the same run. */
export function bootstrap(): Promise<void> {
  started ??= run();
  return started;
}

async function run(): Promise<void> {
  await watchCloseRequests();
  await loadStoredConfig();
  applyConfig();
  await watchGeometry();
  showAppVersion();
  await restoreSession();
  await openLaunchDocument();
  // Typing is possible while start-up awaits the host; an empty new tab would wipe it.
  if (tabs.length === 0) {
    if (state.dirty) adoptEditorAsTab();
    else newTab();
  }
  // With none active yet, activating the first tab only loads it: there is nothing to capture.
  else if (getActiveIdx() < 0) activateTab(0);
  updateStatus();
}
