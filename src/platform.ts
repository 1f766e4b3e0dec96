// The only module that knows the host's file commands and the shell's file dialogs.
import { invoke, openDialog, saveDialog, type DialogFilter } from './shell';

export const OPEN_FILTER: DialogFilter = { name: 'Markdown', extensions: ['md', 'markdown', 'mdown'] };
export const SAVE_FILTER: DialogFilter = { name: 'Markdown', extensions: ['md'] };
export const DEFAULT_SAVE_NAME = 'document.md';

export interface LaunchDocument {
  path: string;
  writable: boolean;
}

// A dialog may answer a list even for a single selection; only its first entry counts.
function onePath(reply: unknown): string | null {
  if (Array.isArray(reply)) reply = reply[0];
  return typeof reply === 'string' && reply !== '' ? reply : null;
}

export async function pickToOpen(): Promise<string | null> {
  return onePath(await openDialog({ multiple: false, filters: [OPEN_FILTER] }));
}

export async function pickToSave(defaultName: string): Promise<string | null> {
  return onePath(await saveDialog({ filters: [SAVE_FILTER], defaultPath: defaultName || DEFAULT_SAVE_NAME }));
}

export async function launchDocument(): Promise<LaunchDocument | null> {
  const reply = await invoke<string | null>('initial_file');
  return typeof reply === 'string' && reply !== '' ? { path: reply, writable: true } : null;
}

export function readFile(path: string): Promise<string> {
  return invoke<string>('read_file', { path });
}

export async function writeFile(path: string, content: string): Promise<void> {
  await invoke('write_file', { path, content });
}

export function invokeDesktop<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(cmd, args);
}

/** The file name alone: the part after the last "/" or "\"; null for no path. */
export function displayName(path: string | null | undefined): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}
