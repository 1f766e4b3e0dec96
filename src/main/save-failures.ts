// A save that keeps failing is reported once: autosave ticks after the first failure stay
// quiet until a save of that tab succeeds again.

const reported = new WeakSet<object>();

/** True when this failure is the first since the tab's last good save; it counts as reported. */
export function firstFailure(tab: object | undefined): boolean {
  if (!tab) return true;
  if (reported.has(tab)) return false;
  reported.add(tab);
  return true;
}

export function savedWell(tab: object | undefined): void {
  if (tab) reported.delete(tab);
}
