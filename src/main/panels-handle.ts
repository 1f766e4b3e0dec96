// The view operations under one page-level name, so that the end-to-end suite can reach
// entry points that the menus and keys call.
type ViewOperations = Record<string, unknown>;

declare global {
  interface Window {
    pennaroViews?: ViewOperations;
  }
}

export function exposeViews(operations: ViewOperations): void {
  window.pennaroViews = { ...window.pennaroViews, ...operations };
}
