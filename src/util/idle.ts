// Work for later that must not hold up a frame: when the page is idle, or after `timeoutMs`
// at the latest.
// The idle period's deadline is passed on where the browser gives one.
export type IdleTime = { timeRemaining(): number };
type IdleWindow = { requestIdleCallback?: (cb: (deadline: IdleTime) => void, options?: { timeout: number }) => number };

export function whenIdle(fn: (deadline?: IdleTime) => void, timeoutMs: number): void {
  const idle = (window as IdleWindow).requestIdleCallback;
  if (idle) idle(fn, { timeout: timeoutMs });
  else setTimeout(() => fn(), Math.min(timeoutMs, 50));
}

// A hidden page paints no frames: past this wait, the work goes on without one.
export const PAINT_WAIT_MS = 100;

/**
 * Work to run right after the next painted frame, in a task of its own so that the frame is
 * not held up: input and painting get their turn between two pieces of a long job, without
 * the wait for idle time.
 */
export function afterPaint(fn: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    fn();
  };
  const timer = setTimeout(run, PAINT_WAIT_MS);
  if (typeof requestAnimationFrame !== 'function' || typeof MessageChannel !== 'function') return;
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      run();
    };
    channel.port2.postMessage(null);
  });
}
