// What the menus, the toolbar, the context menu and the keyboard call outside the editor:
// the workspace, the panels and view modes, search and wikilinks, preferences and quitting.
// The composition root passes the real functions; the commands hold no document state.

export interface CommandActions {
  // Workspace (tabs, files, exports).
  /** Appends a new untitled tab and activates it. */
  newTab(): unknown;
  /** Sends the open paths to the host (not awaited by anyone). */
  saveSession(): void;
  openFileDialog(): Promise<void>;
  saveFile(): Promise<void>;
  saveFileAs(): Promise<void>;
  showRecents(): Promise<void>;
  exportPdf(): Promise<void>;
  exportHtml(): Promise<void>;
  /** Index of the active tab, -1 when none is active. */
  activeIdx(): number;
  closeTab(index: number): Promise<void>;
  nextTab(step: 1 | -1): void;
  reopenClosed(): Promise<void>;

  // Panels and view modes.
  toggleOutline(): void;
  toggleStats(): void;
  toggleReadingMode(): void;
  /** Leaves reading mode when it is on; nothing otherwise. */
  exitReadingMode(): void;
  /** The slide show, as its factory makes it. */
  presentation: { open(): void; isOpen(): boolean };

  // Search and wikilinks.
  openSearch(): void;
  /** One step to the next (1) or previous (-1) match. */
  searchGoto(delta: 1 | -1): void;
  updateSearchCount(): void;
  openWikilink(href: string): Promise<void>;

  // Preferences and quitting.
  openPrefs(): void;
  quitApp(): Promise<void>;
}
