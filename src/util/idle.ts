// Work for later that must not hold up a frame: when the page is idle, or after `timeoutMs`
// at the latest.
type IdleWindow = { requestIdleCallback?: (cb: () => void, options?: { timeout: number }) => number };

export function whenIdle(fn: () => void, timeoutMs: number): void {
  const idle = (window as IdleWindow).requestIdleCallback;
  if (idle) idle(fn, { timeout: timeoutMs });
  else setTimeout(fn, Math.min(timeoutMs, 50));
}
