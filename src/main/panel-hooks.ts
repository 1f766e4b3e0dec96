// Points where the workspace and the preferences call the side panels. The panels module
// registers its functions here; until it does, they do nothing.

export interface PanelHooks {
  /** Re-renders the visible panels (every change, load and preference change). */
  refreshPanels(): void;
  /** Restores the collapsed outline headings stored for the current document (every load). */
  applyOutlineForCurrent(): void | Promise<void>;
  /** Stores the outline's current collapsed headings under the current path (Save As). */
  persistOutlineCollapse(): void;
}

const hooks: PanelHooks = {
  refreshPanels: () => {},
  applyOutlineForCurrent: () => {},
  persistOutlineCollapse: () => {},
};

export function setPanelHooks(registered: Partial<PanelHooks>): void {
  Object.assign(hooks, registered);
}

export const refreshPanels = (): void => hooks.refreshPanels();
export const applyOutlineForCurrent = (): void => void hooks.applyOutlineForCurrent();
export const persistOutlineCollapse = (): void => hooks.persistOutlineCollapse();
