// The tab bar scrolls sideways when the tabs do not fit; the tab that becomes active is brought
// into its visible part, so the user always sees which document is in the editor.

let lastActive: unknown = null;

/** Scrolls `bar` so that its active tab shows, when the active tab is another than last time. */
export function revealActiveTab(bar: HTMLElement, activeRecord: unknown): void {
  if (activeRecord === lastActive) return;
  lastActive = activeRecord;
  const tab = bar.querySelector<HTMLElement>('.tab.active');
  if (!tab) return;
  const barBox = bar.getBoundingClientRect();
  const tabBox = tab.getBoundingClientRect();
  if (tabBox.left < barBox.left) bar.scrollLeft -= barBox.left - tabBox.left;
  else if (tabBox.right > barBox.right) bar.scrollLeft += tabBox.right - barBox.right;
}
