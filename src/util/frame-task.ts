// Work that follows the page's changes, done once in the next frame before it paints however many
// changes came first: what it writes is laid out once, with the frame, and not in the task of
// each change.
import { PAINT_WAIT_MS } from './idle';

export interface FrameTask {
  /** Asks for the work in the next frame; asked again before then, it is still done once. */
  schedule(): void;
  /** Drops the work asked for: the caller has just done it itself. */
  cancel(): void;
}

export function frameTask(fn: () => void): FrameTask {
  let pending = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = (): void => {
    if (!pending) return;
    pending = false;
    clearTimeout(timer);
    fn();
  };
  return {
    schedule() {
      if (pending) return;
      pending = true;
      timer = setTimeout(run, PAINT_WAIT_MS);
      if (typeof requestAnimationFrame === 'function') requestAnimationFrame(run);
    },
    cancel() {
      pending = false;
      clearTimeout(timer);
    },
  };
}
