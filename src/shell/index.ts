// Thin typed client of the shell API that the host injects as window.pennaroShell.
//
// invoke: the program's own commands (arguments as one JSON object, reply parsed;
//         a failure rejects with the host's text).
// call:   the shell's built-in commands by area, checked against the permission list.
// listen: shell events; resolves with a function that stops listening.

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export interface PennaroShell {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  call<T = unknown>(area: string, command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void>;
}

declare global {
  interface Window {
    pennaroShell: PennaroShell;
  }
}

// Event names and payloads (physical pixels).
export const WINDOW_RESIZED = 'window-resized'; // { width, height }: inner size
export const WINDOW_MOVED = 'window-moved'; // { x, y }: outer position
export const CLOSE_REQUESTED = 'close-requested'; // null: the window's close button, answered by the page
export const FILE_DROP = 'file-drop'; // { paths: string[], position: { x, y } }, relative to the web view

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface FileDropPayload {
  paths: string[];
  position: PhysicalPosition;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return window.pennaroShell.invoke<T>(command, args);
}

export function call<T = unknown>(area: string, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return window.pennaroShell.call<T>(area, command, args);
}

export function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void> {
  return window.pennaroShell.listen<T>(event, handler);
}

// dialog area
export const openDialog = (options: { multiple?: boolean; filters?: DialogFilter[]; defaultPath?: string }) =>
  call<string | null>('dialog', 'open', { multiple: false, ...options });
export const saveDialog = (options: { filters?: DialogFilter[]; defaultPath?: string }) =>
  call<string | null>('dialog', 'save', options);
// kind: 'info' | 'warning' | 'error'; buttons 'YesNo' answers true for yes.
export const messageDialog = (message: string, options: { title?: string; kind?: string; buttons?: 'Ok' | 'YesNo' } = {}) =>
  call<boolean>('dialog', 'message', { message, ...options });

// shell area
export const openExternal = (path: string) => call<null>('shell', 'open', { path });

// window area (label "main")
export const windowIsMinimized = () => call<boolean>('window', 'is_minimized');
export const windowInnerSize = () => call<PhysicalSize>('window', 'inner_size');
export const windowOuterPosition = () => call<PhysicalPosition>('window', 'outer_position');
export const windowSetSize = (size: PhysicalSize) => call<null>('window', 'set_size', { ...size });
export const windowSetPosition = (position: PhysicalPosition) => call<null>('window', 'set_position', { ...position });
export const windowClose = () => call<null>('window', 'close');
