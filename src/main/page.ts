// Placeholder until the page module lands; the page's own version replaces it.
export function initPage(): void {}
